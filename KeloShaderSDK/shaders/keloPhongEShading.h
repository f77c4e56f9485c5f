// PhongE: a helper that tints the highlight from white towards the surface
// colour by the whiteness, and the highlight policy of the PhongE lobe.
#pragma once

#include "shaders/keloPhongELobe.h"
#include "shading/keloHighlightForRay.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSpecularShaderHelper.h"

template <typename P> class PhongEShaderHelper : public SpecularShaderHelper<P> {
  public:
    PhongEShaderHelper(miState* callState, const P* callParameters)
        : SpecularShaderHelper<P>(callState, callParameters), tint_(tintOf(callState, callParameters)) {}

    // The ray weight is bound by the tinted highlight colour.
    void attenuateRayWeight(VornBaseState& base, miUint componentMask, const miColor& diffuseColor,
                            const miColor& transparency, miScalar glowIntensity) const {
        using kelo::operator*;
        this->attenuateRayWeightBoundBy(base, componentMask, diffuseColor, transparency, glowIntensity,
                                        this->specularColor() * tint_);
    }

    // w + (1 - w) x the surface colour in r, g and b; the whiteness's alpha.
    const miColor& tint() const { return tint_; }

  private:
    static miColor tintOf(miState* state, const P* paras) {
        const miColor w = kelo::readParameter(state, paras->whiteness);
        const miColor c = kelo::readParameter(state, paras->color);
        return {w.r + (1.0f - w.r) * c.r, w.g + (1.0f - w.g) * c.g, w.b + (1.0f - w.b) * c.b, w.a};
    }

    miColor tint_;
};

template <typename P, typename Helper> class PhongESpecularComponent {
  public:
    PhongESpecularComponent(miState* state, const P* paras)
        : color_(kelo::readParameter(state, paras->specularColor)),
          factor_(kelo::readParameter(state, paras->reflectedSpecularFactor)),
          shape_(kelo::phongERoughness(kelo::readParameter(state, paras->roughness))),
          size_(kelo::readParameter(state, paras->highlightSize)) {}

    miColor* compute(miColor* out, miState* state, const P*, const Helper& helper, const miVector* L,
                     const miVector* R, miScalar dotNL, const miVector*) const {
        using kelo::operator*;
        if (!(dotNL > 0.0f) || L == nullptr || R == nullptr) {
            *out = kelo::noComponent;
            return out;
        }
        const miScalar s =
            kelo::highlightForRay(kelo::phongELobe(*L, dotNL, shape_, size_, *R), factor_, state);
        return kelo::highlightComponent(out, s, color_ * helper.tint());
    }

  private:
    miColor color_;
    miScalar factor_;
    miScalar shape_;
    miScalar size_;
};
