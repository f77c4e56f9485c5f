// The hair tube: a helper that finds the hair's tangent, its tilted tangent
// and its ramp-tinted colour per sample; the tinted colour as the diffuse
// colour; two highlights along the tangents, from lights on either side; a
// reflection without the specular colour; no scatter.
#pragma once

#include "kelo/keloConstants.h"
#include "kelo/keloRamp.h"
#include "kelo/keloShadingModels.h"
#include "kelo/keloSurfaceDerivatives.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSpecularShaderHelper.h"

#include <cmath>

template <typename P> class HairTubeShaderHelper : public SpecularShaderHelper<P> {
  public:
    HairTubeShaderHelper(miState* callState, const P* callParameters)
        : SpecularShaderHelper<P>(callState, callParameters), direction_(callState->dir) {
        const miVector uv = hairCoordinates(callState, callParameters);
        miVector dPdu{};
        miVector dPdv{};
        get_derivs(callState, &dPdu, &dPdv, DERIVS_INTERNAL, 0);
        const bool alongV = kelo::readParameter(callState, callParameters->useVDirection) != 0;
        tangent_ = alongV ? connectedOr(callState, callParameters->derivativeV, dPdv)
                          : connectedOr(callState, callParameters->derivativeU, dPdu);
        tangent_ = kelo::normalised(tangent_);
        tiltedTangent_ = tilted(kelo::readParameter(callState, callParameters->tilt));
        tintedColor_ = tinted(callState, callParameters, alongV ? uv.y : uv.x);
    }

    // Only a glow above 1 scales the ray weight.
    void attenuateRayWeight(VornBaseState& base, miUint componentMask, const miColor&, const miColor&,
                            miScalar glowIntensity) const {
        this->attenuateRayWeightBy(base, componentMask, nullptr, glowIntensity);
    }

    const miColor& tintedColor() const { return tintedColor_; }
    const miVector& direction() const { return direction_; }
    const miVector& tangent() const { return tangent_; }
    const miVector& tiltedTangent() const { return tiltedTangent_; }

  private:
    static constexpr miScalar noTilt = 1e-5f;
    static constexpr miScalar fullTilt = 90.0f;

    // The connected hair coordinate, else the state's first texture
    // coordinate, else (0, 0, 0) for a state without texture coordinates.
    static miVector hairCoordinates(miState* state, const P* paras) {
        if (kelo::isParameterConnected(state, &paras->uvCoord)) {
            return kelo::readParameter(state, paras->uvCoord);
        }
        if (state->texList != nullptr && state->textureCount > 0) {
            return state->texList[0];
        }
        return miVector{0.0f, 0.0f, 0.0f};
    }

    static miVector connectedOr(miState* state, const miVector& parameter, const miVector& fallback) {
        return kelo::isParameterConnected(state, &parameter) ? kelo::readParameter(state, parameter)
                                                             : fallback;
    }

    // The tangent turned by tilt degrees towards the direction across the hair
    // that faces the viewer; untilted when the tangent runs along the view ray.
    miVector tilted(miScalar tilt) const {
        using namespace kelo;
        const miVector across = cross(tangent_, direction_);
        if (!(std::fabs(tilt) >= noTilt) || !(length(across) > 0.0f)) {
            return tangent_;
        }
        const miScalar f = tilt / fullTilt;
        const miVector C = normalised(cross(normalised(across), tangent_));
        return normalised(tangent_ * (1.0f - f) + C * f);
    }

    // The colour parameter with r, g and b times the ramp at h.
    static miColor tinted(miState* state, const P* paras, miScalar h) {
        miColor c = kelo::readParameter(state, paras->color);
        Ramp ramp;
        ramp_constructor(&ramp, state, &paras->colorRamp, 1);
        miColor along{0.0f, 0.0f, 0.0f, 1.0f};
        ramp_get_interp_color(&ramp, h, &along);
        ramp_destructor(&ramp);
        c.r *= along.r;
        c.g *= along.g;
        c.b *= along.b;
        return c;
    }

    miVector direction_; // the ray direction, from the eye to the surface
    miVector tangent_;
    miVector tiltedTangent_;
    miColor tintedColor_;
};

template <typename P, typename Helper> class HairTubeDiffuseMaterialColorComponent {
  public:
    miColor* compute(miColor* out, miState*, const P*, const Helper& helper) const {
        *out = helper.tintedColor();
        return out;
    }
};

// The primary lobe along the tilted tangent in the specular colour, the
// secondary along the tangent in the hair's colour.
template <typename P, typename Helper> class HairTubeSpecularComponent {
  public:
    HairTubeSpecularComponent(miState* state, const P* paras)
        : color_(kelo::readParameter(state, paras->specularColor)),
          primaryPower_(kelo::readParameter(state, paras->specularPower)),
          secondaryPower_(kelo::readParameter(state, paras->secondarySpecularPower)),
          secondaryWeight_(kelo::readParameter(state, paras->secondarySpecularWeight)) {}

    miColor* compute(miColor* out, miState*, const P*, const Helper& helper, const miVector* L,
                     const miVector*, miScalar, const miVector*) const {
        using kelo::operator+;
        *out = kelo::noComponent;
        miColor lobe{};
        const miScalar s1 =
            compute_hairtubeshader_specular(primaryPower_, L, &helper.direction(), &helper.tiltedTangent());
        *out = *out + *kelo::highlightComponent(&lobe, s1, color_);
        const miScalar s2 =
            secondaryWeight_ *
            compute_hairtubeshader_specular(secondaryPower_, L, &helper.direction(), &helper.tangent());
        *out = *out + *kelo::highlightComponent(&lobe, s2, helper.tintedColor());
        return out;
    }

  private:
    miColor color_;
    miScalar primaryPower_;
    miScalar secondaryPower_;
    miScalar secondaryWeight_;
};

// The reflection at the reflectivity, in white whatever the specular colour.
template <typename P, typename Helper> class HairTubeReflectionComponent {
  public:
    miColor* compute(miColor* out, miState* state, const P* paras, const Helper&, const miVector*, int hide,
                     const miScalar* glowIntensity, miUint count, FrameBufferRecord* records,
                     const PassTypeTable* table, const miScalar* writeFactor) const {
        *out = kelo::noComponent;
        const miScalar w = kelo::readParameter(state, paras->reflectivity);
        if (!(w > 0.0f)) {
            return out;
        }
        return kelo::weightedReflection(out, state, paras, WHITE, w, hide, glowIntensity, count, records,
                                        table, writeFactor);
    }
};

template <typename P, typename Helper> class HairTubeScatterComponent {
  public:
    miColor* compute(miColor* out, miState*, const P*, const Helper&, ScatterCache**) const {
        *out = kelo::noComponent;
        return out;
    }
};
