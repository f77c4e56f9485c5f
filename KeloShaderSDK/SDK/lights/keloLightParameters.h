// Parameter blocks of the light shaders. The scene export declares them to the
// renderer, so every offset is part of the format.
#pragma once

#include "keloParameterList.h"

#include <cstddef>

// The parameters every light but the ambient light shares, as one run inside
// its block.
#define KELO_COMMON_LIGHT_PARAMETERS(FIELD, ctx)                                                             \
    FIELD(ctx, boolean,                                                                                      \
          useDepthMapShadows)         /* the renderer's shadow maps, when its shadow-map option is on */     \
    FIELD(ctx, boolean, emitDiffuse)  /* the light feeds the diffuse term */                                 \
    FIELD(ctx, boolean, emitSpecular) /* the light feeds the specular term */                                \
    FIELD(ctx, color, colour)                                                                                \
    FIELD(ctx, scalar, intensity)                                                                            \
    FIELD(ctx, boolean, useRayTraceShadows)                                                                  \
    FIELD(ctx, color, shadowColour) /* the light where it is fully shadowed */                               \
    FIELD(ctx, integer, shadowRays) /* soft-shadow samples; 0 (or less) turns ray-traced shadows off */      \
    FIELD(ctx, integer, rayDepthLimit)
KELO_PARAMETER_RUN_STRUCT(CommonLightParameters, KELO_COMMON_LIGHT_PARAMETERS);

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
