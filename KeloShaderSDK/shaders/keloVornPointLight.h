// The parameter block of the point light. The scene export declares it to the
// renderer, so every offset is part of the format.
#pragma once

#include "lights/keloLightParameters.h"

#include <cstddef>

#define KELO_POINT_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    FIELD(ctx, scalar, lightRadius) /* soft-shadow disc radius; 0 or less: hard shadows */                   \
    FIELD(ctx, integer, decayRate)  /* 1 linear, 2 quadratic, 3 cubic; any other: no decay */                \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)                                  \
    FIELD(ctx, scalar, fogRadius)                                                                            \
    FIELD(ctx, integer, fogType) /* light-fog falloff 0, 1 or 2 */                                           \
    FIELD(ctx, scalar, fogIntensity)                                                                         \
    FIELD(ctx, lightprofile, lightProfile) /* 0: none */
KELO_PARAMETER_STRUCT(PointLightParameters, KELO_POINT_LIGHT_PARAMETERS);

static_assert(offsetof(PointLightParameters, common) == 8 &&
                  offsetof(PointLightParameters, fogRadius) == 68 &&
                  offsetof(PointLightParameters, lightProfile) == 80 && sizeof(PointLightParameters) == 84,
              "PointLightParameters layout");
