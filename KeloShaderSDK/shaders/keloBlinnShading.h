// Blinn: a helper that holds the roll-off, the Blinn highlight policy, and a
// reflection whose weight is at most 1 and may follow the same roll-off from
// normal to grazing incidence.
#pragma once

#include "kelo/keloShadingModels.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSpecularShaderHelper.h"

#include <algorithm>

template <typename P> class BlinnShaderHelper : public SpecularShaderHelper<P> {
  public:
    BlinnShaderHelper(miState* callState, const P* callParameters)
        : SpecularShaderHelper<P>(callState, callParameters),
          specularRollOff_(kelo::readParameter(callState, callParameters->specularRollOff)) {}

    miScalar specularRollOff() const { return specularRollOff_; }

  private:
    miScalar specularRollOff_;
};

template <typename P, typename Helper> class BlinnSpecularComponent {
  public:
    BlinnSpecularComponent(miState* state, const P* paras)
        : color_(kelo::readParameter(state, paras->specularColor)),
          factor_(kelo::readParameter(state, paras->reflectedSpecularFactor)),
          eccentricity_(kelo::readParameter(state, paras->eccentricity)), dotNV_(-state->dot_nd) {}

    miColor* compute(miColor* out, miState* state, const P*, const Helper& helper, const miVector* L,
                     const miVector*, miScalar dotNL, const miVector* N) const {
        if (!(dotNL > 0.0f)) {
            *out = kelo::noComponent;
            return out;
        }
        const miScalar s = compute_blinn_specular(dotNL, dotNV_, L, eccentricity_, helper.specularRollOff(),
                                                  factor_, N, state);
        return kelo::highlightComponent(out, s, color_);
    }

  private:
    miColor color_;
    miScalar factor_;
    miScalar eccentricity_;
    miScalar dotNV_; // the cosine between the normal and the view vector
};

// The reflectivity up to 1; with the reflection roll-off, times the roll-off
// curve from specularRollOff facing the viewer to 1 at grazing views.
struct BlinnReflectionWeight {
    template <typename P, typename Helper>
    static miScalar of(miState* state, const P* paras, const Helper& helper) {
        miScalar w = kelo::readParameter(state, paras->reflectivity);
        if (!(w > 0.0f)) {
            return 0.0f;
        }
        w = std::min(w, 1.0f);
        if (kelo::readParameter(state, paras->reflectionRollOff) != 0) {
            const miScalar c = 1.0f + state->dot_nd;
            const miScalar x = c * c * c;
            w *= (1.0f - x) * helper.specularRollOff() + x;
        }
        return w;
    }
};

template <typename P, typename Helper>
class BlinnReflectionComponent : public SpecularReflectionByWeight<P, Helper, BlinnReflectionWeight> {};
