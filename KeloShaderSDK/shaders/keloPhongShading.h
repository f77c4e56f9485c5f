// The Phong highlight policy: cos^cosinePower of the angle between the light
// and the view ray's mirror direction, in the specular colour, from lights in
// front of the surface only.
#pragma once

#include "kelo/keloShadingModels.h"
#include "surface/keloDefaultComponents.h"

template <typename P, typename Helper> class PhongSpecularComponent {
  public:
    PhongSpecularComponent(miState* state, const P* paras)
        : color_(kelo::readParameter(state, paras->specularColor)),
          power_(kelo::readParameter(state, paras->cosinePower)),
          factor_(kelo::readParameter(state, paras->reflectedSpecularFactor)) {}

    miColor* compute(miColor* out, miState* state, const P*, const Helper&, const miVector* L,
                     const miVector* R, miScalar dotNL, const miVector*) const {
        if (!(dotNL > 0.0f)) {
            *out = kelo::noComponent;
            return out;
        }
        return kelo::highlightComponent(out, compute_phong_specular(L, power_, factor_, R, state), color_);
    }

  private:
    miColor color_;
    miScalar power_;
    miScalar factor_;
};
