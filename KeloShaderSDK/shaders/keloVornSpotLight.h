// The parameter block of the spot light. The scene export declares it to the
// renderer, so every offset is part of the format.
#pragma once

#include "lights/keloLightParameters.h"

#include <cstddef>

// Angles in radians; the cone is the full angle about the light's -z axis.
#define KELO_SPOT_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                 \
    FIELD(ctx, scalar, coneAngle)                                                                            \
    FIELD(ctx, scalar, penumbraAngle) /* > 0: soft edge outside the cone, < 0: inside it */                  \
    FIELD(ctx, scalar, dropoff)       /* exponent of the cosine to the axis; 0: off */                       \
    FIELD(ctx, boolean, barnDoors)                                                                           \
    FIELD(ctx, scalar, leftBarnDoor)                                                                         \
    FIELD(ctx, scalar, rightBarnDoor)                                                                        \
    FIELD(ctx, scalar, topBarnDoor)                                                                          \
    FIELD(ctx, scalar, bottomBarnDoor)                                                                       \
    FIELD(ctx, boolean, useDecayRegions) /* lit only inside one of three distance ranges */                  \
    FIELD(ctx, scalar, startDistance1)                                                                       \
    FIELD(ctx, scalar, endDistance1)                                                                         \
    FIELD(ctx, scalar, startDistance2)                                                                       \
    FIELD(ctx, scalar, endDistance2)                                                                         \
    FIELD(ctx, scalar, startDistance3)                                                                       \
    FIELD(ctx, scalar, endDistance3)                                                                         \
    FIELD(ctx, scalar, lightRadius)                                                                          \
    FIELD(ctx, integer, decayRate)                                                                           \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)                                  \
    FIELD(ctx, scalar, fogSpread) /* the light fog's angular term is raised to 1 / fogSpread */              \
    FIELD(ctx, scalar, fogIntensity)
KELO_PARAMETER_STRUCT(SpotLightParameters, KELO_SPOT_LIGHT_PARAMETERS);

static_assert(offsetof(SpotLightParameters, barnDoors) == 12 &&
                  offsetof(SpotLightParameters, useDecayRegions) == 32 &&
                  offsetof(SpotLightParameters, endDistance3) == 56 &&
                  offsetof(SpotLightParameters, lightRadius) == 60 &&
                  offsetof(SpotLightParameters, common) == 68 &&
                  offsetof(SpotLightParameters, fogSpread) == 128 && sizeof(SpotLightParameters) == 136,
              "SpotLightParameters layout");
