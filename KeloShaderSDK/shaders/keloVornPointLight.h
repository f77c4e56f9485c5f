// The parameter block of the point light. The scene export declares it to the
// renderer, so every offset is part of the format.
#pragma once

#include "lights/keloLightParameters.h"

#include <cstddef>

// One field list describes the point light's block: the macro passes its entries to FIELD and
// GROUP in storage order, so inserting, moving or resizing one shifts those after it.
#define KELO_POINT_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    FIELD(ctx, scalar, lightRadius, 0, "soft-shadow disc radius; 0 or less: hard shadows")                   \
    FIELD(ctx, integer, decayRate, 0, "1 linear, 2 quadratic, 3 cubic; any other: no decay")                 \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)                                  \
    FIELD(ctx, scalar, fogRadius, 1, "radius of the light fog around the light")                             \
    FIELD(ctx, integer, fogType, 0, "light-fog falloff 0, 1 or 2")                                           \
    FIELD(ctx, scalar, fogIntensity, 1, "strength of the light fog")                                         \
    FIELD(ctx, lightprofile, lightProfile, 0, "0: none")
KELO_PARAMETER_STRUCT(PointLightParameters, KELO_POINT_LIGHT_PARAMETERS);

// Two 4-byte fields put common at 8; the group takes 60 bytes, up to 68; three more fields lead to
// lightProfile at 80, which ends the struct at 84. A size change in the shared common group
// therefore also stops the build here.
static_assert(offsetof(PointLightParameters, common) == 8 &&
                  offsetof(PointLightParameters, fogRadius) == 68 &&
                  offsetof(PointLightParameters, lightProfile) == 80 && sizeof(PointLightParameters) == 84,
              "PointLightParameters layout");
