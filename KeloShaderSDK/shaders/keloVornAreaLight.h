// The parameter block of the area light. The scene export declares it to the
// renderer, so every offset is part of the format.
#pragma once

#include "lights/keloLightParameters.h"

#include <cstddef>

// The square [-1, 1] x [-1, 1] of light space, facing -z.
#define KELO_AREA_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                 \
    FIELD(ctx, integer, decayRate, 0, "1 linear, 2 quadratic, 3 cubic; any other: no decay")                 \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)
KELO_PARAMETER_STRUCT(AreaLightParameters, KELO_AREA_LIGHT_PARAMETERS);

static_assert(offsetof(AreaLightParameters, common) == 4 && sizeof(AreaLightParameters) == 64,
              "AreaLightParameters layout");
