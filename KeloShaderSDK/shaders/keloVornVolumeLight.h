// The parameter block of the volume light. The scene export declares it to the
// renderer, so every offset is part of the format.
#pragma once

#include "kelo/keloRamp.h"
#include "lights/keloLightParameters.h"
#include "noiseAndRamps/keloRampParameters.h"

#include <cstddef>

// A light filling a shape of light space: the unit box around its origin (the
// cone only its lower half). The reserved words are the host's, not read here.
#define KELO_VOLUME_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                               \
    FIELD(ctx, integer, shape, 1, "0 box, 1 sphere, 2 cylinder, 3 cone")                                     \
    FIELD(ctx, integer, lightDirection, 0, "0 away from the centre, 1 towards it, 2 along the axis")         \
    FIELD(ctx, scalar, arc, 360, "degrees about the axis that are lit")                                      \
    FIELD(ctx, scalar, coneEndRadius, 0, "the cone's radius at the origin plane (1 at y = -1)")              \
    ARRAY(ctx, rampColor, colorRamp,                                                                         \
          "the colour from the centre (position 0) to the edge (1); empty: the light's colour")              \
    ARRAY(ctx, rampFloat, penumbraRamp, "falloff towards the side of cylinders and cones")                   \
    FIELD(ctx, boolean, emitAmbient, false, "the light also lights as an ambient light")                     \
    FIELD(ctx, scalar, lightRadius, 0, "disc soft-shadow radius, away from or towards the centre")           \
    FIELD(ctx, integer, reserved1, 0, "not read")                                                            \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)                                  \
    FIELD(ctx, integer, reserved2, 0, "not read")                                                            \
    FIELD(ctx, integer, reserved3, 0, "not read")                                                            \
    FIELD(ctx, scalar, fogIntensity, 1, "strength of the light fog")                                         \
    FIELD(ctx, scalar, lightAngle, 0, "angle soft-shadow size in degrees, along the axis")
KELO_PARAMETER_STRUCT(VolumeLightParameters, KELO_VOLUME_LIGHT_PARAMETERS);

static_assert(offsetof(VolumeLightParameters, colorRamp) == 16 &&
                  offsetof(VolumeLightParameters, penumbraRamp) == 48 &&
                  offsetof(VolumeLightParameters, emitAmbient) == 68 &&
                  offsetof(VolumeLightParameters, lightRadius) == 72 &&
                  offsetof(VolumeLightParameters, common) == 80 &&
                  offsetof(VolumeLightParameters, fogIntensity) == 148 &&
                  offsetof(VolumeLightParameters, lightAngle) == 152,
              "VolumeLightParameters layout");
