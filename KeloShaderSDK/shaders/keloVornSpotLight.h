// The parameter block of the spot light. The scene export declares it to the
// renderer, so every offset is part of the format.
#pragma once

#include "lights/keloLightParameters.h"

#include <cstddef>

// Angles in radians; the cone is the full angle about the light's -z axis.
#define KELO_SPOT_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                 \
    FIELD(ctx, scalar, coneAngle, 0.6981317, "full cone angle, radians")                                     \
    FIELD(ctx, scalar, penumbraAngle, 0, "radians; > 0: soft edge outside the cone, < 0: inside it")         \
    FIELD(ctx, scalar, dropoff, 0, "exponent of the cosine to the axis; 0: off")                             \
    FIELD(ctx, boolean, barnDoors, false, "cut the light with four barn doors")                              \
    FIELD(ctx, scalar, leftBarnDoor, 0.3490659, "angle of the left barn door from the axis, radians")        \
    FIELD(ctx, scalar, rightBarnDoor, 0.3490659, "angle of the right barn door from the axis, radians")      \
    FIELD(ctx, scalar, topBarnDoor, 0.3490659, "angle of the top barn door from the axis, radians")          \
    FIELD(ctx, scalar, bottomBarnDoor, 0.3490659, "angle of the bottom barn door from the axis, radians")    \
    FIELD(ctx, boolean, useDecayRegions, false, "lit only inside one of three distance ranges")              \
    FIELD(ctx, scalar, startDistance1, 1, "start of the first lit distance range")                           \
    FIELD(ctx, scalar, endDistance1, 2, "end of the first lit distance range")                               \
    FIELD(ctx, scalar, startDistance2, 3, "start of the second lit distance range")                          \
    FIELD(ctx, scalar, endDistance2, 6, "end of the second lit distance range")                              \
    FIELD(ctx, scalar, startDistance3, 8, "start of the third lit distance range")                           \
    FIELD(ctx, scalar, endDistance3, 10, "end of the third lit distance range")                              \
    FIELD(ctx, scalar, lightRadius, 0, "soft-shadow disc radius; 0 or less: hard shadows")                   \
    FIELD(ctx, integer, decayRate, 0, "1 linear, 2 quadratic, 3 cubic; any other: no decay")                 \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)                                  \
    FIELD(ctx, scalar, fogSpread, 1, "the light fog's angular term is raised to 1 / fogSpread")              \
    FIELD(ctx, scalar, fogIntensity, 1, "strength of the light fog")
// The order of the list above fixes the offsets. The three distance ranges must be ascending and
// disjoint: the light sample treats the gaps between neighbours as dark, and the fog adds up the
// overlap with each range, so a shared stretch would count twice. With the defaults a point at
// distance 2.5 is dark, as it lies between 2 and 3, and one at 4 is lit. The shader halves
// coneAngle, so the default gives a half angle of 0.3490659, the same as each default barn door,
// and the doors then just touch the cone's edge.
KELO_PARAMETER_STRUCT(SpotLightParameters, KELO_SPOT_LIGHT_PARAMETERS);

// A boolean takes a four-byte slot here: barnDoors at 12 and the four door angles at 16 to 28 put
// useDecayRegions at 32. The common group fills 68 to 127, so a change to its size moves fogSpread
// and fails this check. Swapping two scalars between checked offsets still passes, yet each name
// would then read the other's value.
static_assert(offsetof(SpotLightParameters, barnDoors) == 12 &&
                  offsetof(SpotLightParameters, useDecayRegions) == 32 &&
                  offsetof(SpotLightParameters, endDistance3) == 56 &&
                  offsetof(SpotLightParameters, lightRadius) == 60 &&
                  offsetof(SpotLightParameters, common) == 68 &&
                  offsetof(SpotLightParameters, fogSpread) == 128 && sizeof(SpotLightParameters) == 136,
              "SpotLightParameters layout");
