// The parameters every light shader shares, as one run inside its block. The
// scene export declares the lights' blocks to the renderer, so every offset is
// part of the format; each light's own list is beside its source in shaders/.
#pragma once

#include "foundation/keloParameterList.h"

#include <cstddef>

#define KELO_COMMON_LIGHT_PARAMETERS(FIELD, ctx)                                                             \
    FIELD(ctx, boolean, useDepthMapShadows, false,                                                           \
          "the renderer's shadow maps, when its shadow-map option is on")                                    \
    FIELD(ctx, boolean, emitDiffuse, true, "the light feeds the diffuse term")                               \
    FIELD(ctx, boolean, emitSpecular, true, "the light feeds the specular term")                             \
    FIELD(ctx, color, colour, KELO_RGBA(1, 1, 1, 1), "the light's colour")                                   \
    FIELD(ctx, scalar, intensity, 1, "multiplies the colour")                                                \
    FIELD(ctx, boolean, useRayTraceShadows, true, "cast ray-traced shadows")                                 \
    FIELD(ctx, color, shadowColour, KELO_RGBA(0, 0, 0, 1), "the light where it is fully shadowed")           \
    FIELD(ctx, integer, shadowRays, 1, "soft-shadow samples; 0 (or less) turns ray-traced shadows off")      \
    FIELD(ctx, integer, rayDepthLimit, 1, "shadows only while the trace depth is below it; 0 casts none")
KELO_PARAMETER_RUN_STRUCT(CommonLightParameters, KELO_COMMON_LIGHT_PARAMETERS);

static_assert(offsetof(CommonLightParameters, colour) == 12 &&
                  offsetof(CommonLightParameters, intensity) == 28 &&
                  offsetof(CommonLightParameters, useRayTraceShadows) == 32 &&
                  offsetof(CommonLightParameters, shadowColour) == 36 &&
                  offsetof(CommonLightParameters, shadowRays) == 52 &&
                  offsetof(CommonLightParameters, rayDepthLimit) == 56 && sizeof(CommonLightParameters) == 60,
              "the common light parameters are a run of 60 bytes");
