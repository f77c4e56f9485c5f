// The parameters every light shader shares, as one run inside its block. The
// scene export declares the lights' blocks to the renderer, so every offset is
// part of the format; each light's own list is beside its source in shaders/.
#pragma once

#include "foundation/keloParameterList.h"

#include <cstddef>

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

static_assert(offsetof(CommonLightParameters, colour) == 12 &&
                  offsetof(CommonLightParameters, intensity) == 28 &&
                  offsetof(CommonLightParameters, useRayTraceShadows) == 32 &&
                  offsetof(CommonLightParameters, shadowColour) == 36 &&
                  offsetof(CommonLightParameters, shadowRays) == 52 &&
                  offsetof(CommonLightParameters, rayDepthLimit) == 56 && sizeof(CommonLightParameters) == 60,
              "the common light parameters are a run of 60 bytes");
