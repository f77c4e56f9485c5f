// Parameter blocks of the light shaders. The scene export declares them to the
// renderer, so every offset is part of the format.
#pragma once

#include "vorn/mi_types.h"

#include <cstddef>

// The parameters every light but the ambient light shares, as one run inside
// its block.
struct CommonLightParameters {
    miBoolean useDepthMapShadows; // the renderer's shadow maps, when its shadow-map option is on
    miBoolean emitDiffuse;        // the light feeds the diffuse term
    miBoolean emitSpecular;       // the light feeds the specular term
    miColor colour;
    miScalar intensity;
    miBoolean useRayTraceShadows;
    miColor shadowColour; // the light where it is fully shadowed
    miInteger shadowRays; // soft-shadow samples; 0 (or less) turns ray-traced shadows off
    miInteger rayDepthLimit;
};

struct AmbientLightParameters {
    miScalar ambientShade; // 0: independent of direction, 1: fully shaded by the angle to the light
    miScalar lightRadius;  // soft-shadow disc radius; 0 or less: hard shadows
    miColor colour;
    miScalar intensity;
    miBoolean useRayTraceShadows;
    miColor shadowColour;
    miInteger shadowRays;
    miInteger rayDepthLimit;
};

// The directional and the default light.
struct DirectionalLightParameters {
    miBoolean useLightPosition; // points behind the light's origin plane are unlit
    miScalar lightAngle;        // soft-shadow half-angle in degrees; 0 or less: hard shadows
    CommonLightParameters common;
};

static_assert(offsetof(CommonLightParameters, colour) == 12 &&
                  offsetof(CommonLightParameters, intensity) == 28 &&
                  offsetof(CommonLightParameters, useRayTraceShadows) == 32 &&
                  offsetof(CommonLightParameters, shadowColour) == 36 &&
                  offsetof(CommonLightParameters, shadowRays) == 52 &&
                  offsetof(CommonLightParameters, rayDepthLimit) == 56 && sizeof(CommonLightParameters) == 60,
              "the common light parameters are a run of 60 bytes");
static_assert(offsetof(AmbientLightParameters, colour) == 8 &&
                  offsetof(AmbientLightParameters, intensity) == 24 &&
                  offsetof(AmbientLightParameters, useRayTraceShadows) == 28 &&
                  offsetof(AmbientLightParameters, shadowColour) == 32 &&
                  offsetof(AmbientLightParameters, shadowRays) == 48 &&
                  offsetof(AmbientLightParameters, rayDepthLimit) == 52 &&
                  sizeof(AmbientLightParameters) == 56,
              "AmbientLightParameters layout");
static_assert(offsetof(DirectionalLightParameters, lightAngle) == 4 &&
                  offsetof(DirectionalLightParameters, common) == 8 &&
                  sizeof(DirectionalLightParameters) == 68,
              "DirectionalLightParameters layout");
