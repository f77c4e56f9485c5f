// The base of every Surface material's per-sample helper: the inputs the
// pipeline reads through it (each through the parameter rule, when asked),
// the translucence term of a light sample and the ray-weight scaling that the
// helpers' attenuateRayWeight hooks share. A helper adds the hooks
//     void attenuateRayWeight(VornBaseState&, miUint componentMask, const miColor& diffuseColor,
//                             const miColor& transparency, miScalar glowIntensity) const;
//     miScalar areaLightSpecularWeight(const miVector& point, const miVector& normal,
//                                      const AreaLightData& area) const;
//     miColor reflectedColor() const; // pass 26
// and may hide any member below with one of its own.
#pragma once

#include "kelo/keloShadingModels.h"
#include "kelo/keloVornBaseState.h"
#include "shading/keloCompositing.h"
#include "surface/keloSurfaceEntryHooks.h"

#include <cmath>

template <typename P> class SurfaceShaderHelper : public ShaderHelper<P> {
  public:
    using EntryHooks = SurfaceEntryHooks<P>;
    using ShaderHelper<P>::ShaderHelper;

    miColor transparency() const { return read(this->paras->transparency); }
    miScalar glowIntensity() const { return read(this->paras->glowIntensity); }
    miInteger matteOpacityMode() const { return read(this->paras->matteOpacityMode); }
    miScalar matteOpacity() const { return read(this->paras->matteOpacity); }
    // The surface asks for its transparency to be traced as refraction rays.
    miInteger refractionRequest() const { return read(this->paras->traceRefractions); }

    // The weight of a light seen through the surface (dotNL negative behind it).
    miScalar translucence(miScalar dotNL, const miVector& lightDirection, miScalar weight, miScalar focus,
                          miScalar depth, const AreaLightData* area) const {
        return compute_lambert_translucence(this->state, dotNL, &lightDirection, weight, focus, depth,
                                            area != nullptr ? area->corner : nullptr);
    }

    static bool isBlack(const miColor& c) { return c.r < zeroLimit && c.g < zeroLimit && c.b < zeroLimit; }
    static bool isZero(miScalar x) { return std::fabs(x) < zeroLimit; }

  protected:
    // While the lights are sampled the ray weight carries the surface's own
    // factor per channel (when it has one) and a glow above 1; not while the
    // mask computes a shadow ratio.
    static void attenuateRayWeightBy(VornBaseState& base, miUint componentMask, const miColor* channelFactor,
                                     miScalar glowIntensity) {
        if ((componentMask & COMPONENT_SHADOW_RATIO) != 0) {
            return;
        }
        miColor& weight = base.rayWeight;
        if (channelFactor != nullptr) {
            weight = {weight.r * channelFactor->r, weight.g * channelFactor->g, weight.b * channelFactor->b,
                      weight.a};
        }
        if (glowIntensity > 1.0f) {
            weight = {weight.r * glowIntensity, weight.g * glowIntensity, weight.b * glowIntensity, weight.a};
        }
    }

  private:
    static constexpr miScalar zeroLimit = 1e-5f;

    template <typename T> T read(const T& parameter) const {
        return kelo::readParameter(this->state, parameter);
    }
};
