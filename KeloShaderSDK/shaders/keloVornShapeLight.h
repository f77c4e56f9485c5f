// The parameter block of the shape light. The scene export declares it to the
// renderer, so every offset is part of the format.
#pragma once

#include "lights/keloLightParameters.h"

#include <cstddef>

// A light with a renderer area shape (rectangle, disc, sphere, cylinder, object).
#define KELO_SHAPE_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    FIELD(ctx, scalar, visibleIntensity, 1, "scales the colour rays see on the shape itself")                \
    FIELD(ctx, integer, decayRate, 0, "1 linear, 2 quadratic, 3 cubic; any other: no decay")                 \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)
KELO_PARAMETER_STRUCT(ShapeLightParameters, KELO_SHAPE_LIGHT_PARAMETERS);

static_assert(offsetof(ShapeLightParameters, common) == 8 && sizeof(ShapeLightParameters) == 68,
              "ShapeLightParameters layout");
