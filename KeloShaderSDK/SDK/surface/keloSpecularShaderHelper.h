// The per-sample helper of every material with a specular tail, and the base
// of the helpers that add their own inputs (PhongE, Blinn, the anisotropic
// shader, the hair tube, the ramp shader, the ocean). It reads the specular
// and reflected colours once per sample; area lights weight the highlight by
// their Lambert term; the ray weight follows the brighter of the light passed
// through the surface and the highlight's colour.
#pragma once

#include "kelo/keloAreaLightTerms.h"
#include "surface/keloSurfaceShaderHelper.h"

#include <algorithm>

template <typename P> class SpecularShaderHelper : public SurfaceShaderHelper<P> {
  public:
    SpecularShaderHelper(miState* callState, const P* callParameters)
        : SurfaceShaderHelper<P>(callState, callParameters),
          specularColor_(kelo::readParameter(callState, callParameters->specularColor)),
          reflectedColor_(kelo::readParameter(callState, callParameters->reflectedColor)) {}

    void attenuateRayWeight(VornBaseState& base, miUint componentMask, const miColor& diffuseColor,
                            const miColor& transparency, miScalar glowIntensity) const {
        attenuateRayWeightBoundBy(base, componentMask, diffuseColor, transparency, glowIntensity,
                                  specularColor_);
    }

    miScalar areaLightSpecularWeight(const miVector& point, const miVector& normal,
                                     const AreaLightData& area) const {
        return std::max(0.0f, arealight_lambertian_reflect(&point, &normal, area.corner));
    }

    const miColor& specularColor() const { return specularColor_; }
    miColor reflectedColor() const { return reflectedColor_; }

  protected:
    // Per channel max((1 - transparency) x diffuse colour, bound).
    void attenuateRayWeightBoundBy(VornBaseState& base, miUint componentMask, const miColor& diffuseColor,
                                   const miColor& transparency, miScalar glowIntensity,
                                   const miColor& bound) const {
        const miColor factor{std::max((1.0f - transparency.r) * diffuseColor.r, bound.r),
                             std::max((1.0f - transparency.g) * diffuseColor.g, bound.g),
                             std::max((1.0f - transparency.b) * diffuseColor.b, bound.b), 1.0f};
        this->attenuateRayWeightBy(base, componentMask, &factor, glowIntensity);
    }

  private:
    miColor specularColor_;
    miColor reflectedColor_;
};
