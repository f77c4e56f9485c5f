// The parameter blocks of the ambient, the directional and the default light.
// The scene export declares them to the renderer, so every offset is part of
// the format.
#pragma once

#include "lights/keloLightParameters.h"

#include <cstddef>

#define KELO_AMBIENT_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                              \
    FIELD(ctx, scalar,                                                                                       \
          ambientShade) /* 0: independent of direction, 1: fully shaded by the angle to the light */         \
    FIELD(ctx, scalar, lightRadius) /* soft-shadow disc radius; 0 or less: hard shadows */                   \
    FIELD(ctx, color, colour)                                                                                \
    FIELD(ctx, scalar, intensity)                                                                            \
    FIELD(ctx, boolean, useRayTraceShadows)                                                                  \
    FIELD(ctx, color, shadowColour)                                                                          \
    FIELD(ctx, integer, shadowRays)                                                                          \
    FIELD(ctx, integer, rayDepthLimit)
KELO_PARAMETER_STRUCT(AmbientLightParameters, KELO_AMBIENT_LIGHT_PARAMETERS);

// The directional and the default light.
#define KELO_DIRECTIONAL_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                          \
    FIELD(ctx, boolean, useLightPosition) /* points behind the light's origin plane are unlit */             \
    FIELD(ctx, scalar, lightAngle)        /* soft-shadow half-angle in degrees; 0 or less: hard shadows */   \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)
KELO_PARAMETER_STRUCT(DirectionalLightParameters, KELO_DIRECTIONAL_LIGHT_PARAMETERS);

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
