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
    FIELD(ctx, integer, shape)          /* 0 box, 1 sphere, 2 cylinder, 3 cone */                            \
    FIELD(ctx, integer, lightDirection) /* 0 away from the centre, 1 towards it, 2 along the axis */         \
    FIELD(ctx, scalar, arc)             /* degrees about the axis that are lit */                            \
    FIELD(ctx, scalar, coneEndRadius)   /* the cone's radius at the origin plane (1 at y = -1) */            \
    ARRAY(ctx, rampColor, colorRamp)                                                                         \
    ARRAY(ctx, rampFloat, penumbraRamp) /* falloff towards the side of cylinders and cones */                \
    FIELD(ctx, boolean, emitAmbient)                                                                         \
    FIELD(ctx, scalar, lightRadius) /* disc soft-shadow radius, away from or towards the centre */           \
    FIELD(ctx, integer, reserved1)                                                                           \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)                                  \
    FIELD(ctx, integer, reserved2)                                                                           \
    FIELD(ctx, integer, reserved3)                                                                           \
    FIELD(ctx, scalar, fogIntensity)                                                                         \
    FIELD(ctx, scalar, lightAngle) /* angle soft-shadow size in degrees, along the axis */
KELO_PARAMETER_STRUCT(VolumeLightParameters, KELO_VOLUME_LIGHT_PARAMETERS);

static_assert(offsetof(VolumeLightParameters, colorRamp) == 16 &&
                  offsetof(VolumeLightParameters, penumbraRamp) == 48 &&
                  offsetof(VolumeLightParameters, emitAmbient) == 68 &&
                  offsetof(VolumeLightParameters, lightRadius) == 72 &&
                  offsetof(VolumeLightParameters, common) == 80 &&
                  offsetof(VolumeLightParameters, fogIntensity) == 148 &&
                  offsetof(VolumeLightParameters, lightAngle) == 152,
              "VolumeLightParameters layout");
