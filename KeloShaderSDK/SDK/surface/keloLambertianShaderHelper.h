// The per-sample helper of the Lambert material: no highlight, so area lights
// give no specular weight and the reflected colour is black; the ray weight
// follows the light the surface passes on, (1 - transparency) x colour.
#pragma once

#include "surface/keloSurfaceShaderHelper.h"

template <typename P> class LambertianShaderHelper : public SurfaceShaderHelper<P> {
  public:
    using SurfaceShaderHelper<P>::SurfaceShaderHelper;

    void attenuateRayWeight(VornBaseState& base, miUint componentMask, const miColor& diffuseColor,
                            const miColor& transparency, miScalar glowIntensity) const {
        const miColor factor{(1.0f - transparency.r) * diffuseColor.r,
                             (1.0f - transparency.g) * diffuseColor.g,
                             (1.0f - transparency.b) * diffuseColor.b, 1.0f};
        this->attenuateRayWeightBy(base, componentMask, &factor, glowIntensity);
    }

    miScalar areaLightSpecularWeight(const miVector&, const miVector&, const AreaLightData&) const {
        return 0.0f;
    }

    miColor reflectedColor() const { return miColor{0.0f, 0.0f, 0.0f, 0.0f}; }
};
