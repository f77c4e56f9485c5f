// What a Surface material's light loop adds up: per side of one light the
// sums over its samples, and over all lights the totals the result is
// composed from.
#pragma once

#include "foundation/keloColorMath.h"
#include "shading/keloCompositing.h"

namespace kelo {

// A term summed twice: with the light as it arrives (shadowed) and with its
// unshadowed colour.
struct LightedSum {
    miColor shadowed{};
    miColor unshadowed{};

    void add(const miColor& light, const miColor& unshadowedLight, const miColor& term) {
        shadowed = shadowed + light * term;
        unshadowed = unshadowed + unshadowedLight * term;
    }
    void scale(miScalar s) {
        shadowed = shadowed * s;
        unshadowed = unshadowed * s;
    }
};

// The samples of one light on one side of the surface.
struct LightSideSums {
    LightedSum ambient;
    LightedSum diffuse;
    LightedSum specular;
    miScalar shadowedLuminance = 0.0f; // luminance of the light the shadows took
    miScalar lightLuminance = 0.0f;
    miScalar lambertFactor = 0.0f; // sum of (N.L + 1) / 2
    miInteger lambertSamples = 0;

    void countLambertFactor(miScalar dotNL) {
        lambertFactor += (dotNL + 1.0f) * 0.5f;
        ++lambertSamples;
    }

    // Averages over the renderer's sample count n of the light.
    void average(miInteger n) {
        if (n > 1) {
            const miScalar perSample = 1.0f / static_cast<miScalar>(n);
            ambient.scale(perSample);
            diffuse.scale(perSample);
            specular.scale(perSample);
            shadowedLuminance *= perSample;
            lightLuminance *= perSample;
        }
        if (lambertSamples > 1) {
            lambertFactor /= static_cast<miScalar>(lambertSamples);
        }
    }
};

// The sums over every light and side: the diffuse and specular pairs
// (shadowed first) that compositing takes, and the shadow ratio's parts.
struct LightTotals {
    miColor diffuse[2] = {};
    miColor specular[2] = {};
    miScalar shadowedLuminance = 0.0f;
    miScalar lightLuminance = 0.0f;

    // Adds an averaged side of a light; the mask says which pairs take it.
    void add(const LightSideSums& side, miUint componentMask) {
        if ((componentMask & COMPONENT_DIFFUSE) != 0) {
            diffuse[0] = diffuse[0] + side.diffuse.shadowed + side.ambient.shadowed;
        }
        if ((componentMask & COMPONENT_DIFFUSE_UNSHADOWED) != 0) {
            diffuse[1] = diffuse[1] + side.diffuse.unshadowed + side.ambient.unshadowed;
        }
        if ((componentMask & COMPONENT_SPECULAR) != 0) {
            specular[0] = specular[0] + side.specular.shadowed;
        }
        if ((componentMask & COMPONENT_SPECULAR_UNSHADOWED) != 0) {
            specular[1] = specular[1] + side.specular.unshadowed;
        }
        shadowedLuminance += side.shadowedLuminance;
        lightLuminance += side.lightLuminance;
    }

    // The share of the light that shadows took; the shadowed luminance itself
    // when the mask computes no ratio or almost no light arrived.
    miScalar shadowRatio(miUint componentMask) const {
        const bool ratio = (componentMask & COMPONENT_SHADOW_RATIO) != 0 && lightLuminance > minimumLight;
        return ratio ? shadowedLuminance / lightLuminance : shadowedLuminance;
    }

  private:
    static constexpr miScalar minimumLight = 1e-5f;
};

} // namespace kelo
