// Parameter blocks of the light shaders. The scene export declares them to the
// renderer, so every offset is part of the format.
#pragma once

#include "keloParameterList.h"
#include "keloRamp.h"

#include <cstddef>

// The parameters every light but the ambient light shares, as one run inside
// its block.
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

#define KELO_AMBIENT_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                              \
    FIELD(ctx, scalar,                                                                                       \
          ambientShade) /* 0: independent of direction, 1: fully shaded by the angle to the light */         \
    FIELD(ctx, scalar, lightRadius) /* soft-shadow disc radius; 0 or less: hard shadows */                   \
    FIELD(ctx, color, colour)                                                                                \
    FIELD(ctx, scalar, intensity)                                                                            \
    FIELD(ctx, boolean, useRayTraceShadows)                                                                  \
    FIELD(ctx, color, shadowColour)                                                                          \
    FIELD(ctx, integer, shadowRays)                                                                          \
    FIELD(ctx, integer, rayDepthLimit)
KELO_PARAMETER_STRUCT(AmbientLightParameters, KELO_AMBIENT_LIGHT_PARAMETERS);

// The directional and the default light.
#define KELO_DIRECTIONAL_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                          \
    FIELD(ctx, boolean, useLightPosition) /* points behind the light's origin plane are unlit */             \
    FIELD(ctx, scalar, lightAngle)        /* soft-shadow half-angle in degrees; 0 or less: hard shadows */   \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)
KELO_PARAMETER_STRUCT(DirectionalLightParameters, KELO_DIRECTIONAL_LIGHT_PARAMETERS);

#define KELO_POINT_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    FIELD(ctx, scalar, lightRadius) /* soft-shadow disc radius; 0 or less: hard shadows */                   \
    FIELD(ctx, integer, decayRate)  /* 1 linear, 2 quadratic, 3 cubic; any other: no decay */                \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)                                  \
    FIELD(ctx, scalar, fogRadius)                                                                            \
    FIELD(ctx, integer, fogType) /* light-fog falloff 0, 1 or 2 */                                           \
    FIELD(ctx, scalar, fogIntensity)                                                                         \
    FIELD(ctx, lightprofile, lightProfile) /* 0: none */
KELO_PARAMETER_STRUCT(PointLightParameters, KELO_POINT_LIGHT_PARAMETERS);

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

// The square [-1, 1] x [-1, 1] of light space, facing -z.
#define KELO_AREA_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                 \
    FIELD(ctx, integer, decayRate)                                                                           \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)
KELO_PARAMETER_STRUCT(AreaLightParameters, KELO_AREA_LIGHT_PARAMETERS);

// A light with a renderer area shape (rectangle, disc, sphere, cylinder, object).
#define KELO_SHAPE_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    FIELD(ctx, scalar, visibleIntensity) /* scales the colour rays see on the shape itself */                \
    FIELD(ctx, integer, decayRate)                                                                           \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)
KELO_PARAMETER_STRUCT(ShapeLightParameters, KELO_SHAPE_LIGHT_PARAMETERS);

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

static_assert(offsetof(CommonLightParameters, colour) == 12 &&
                  offsetof(CommonLightParameters, intensity) == 28 &&
                  offsetof(CommonLightParameters, useRayTraceShadows) == 32 &&
                  offsetof(CommonLightParameters, shadowColour) == 36 &&
                  offsetof(CommonLightParameters, shadowRays) == 52 &&
                  offsetof(CommonLightParameters, rayDepthLimit) == 56 && sizeof(CommonLightParameters) == 60,
              "the common light parameters are a run of 60 bytes");
static_assert(offsetof(AmbientLightParameters, colour) == 8 &&
                  offsetof(AmbientLightParameters, intensity) == 24 &&
                  offsetof(AmbientLightParameters, useRayTraceShadows) == 28 &&
                  offsetof(AmbientLightParameters, shadowColour) == 32 &&
                  offsetof(AmbientLightParameters, shadowRays) == 48 &&
                  offsetof(AmbientLightParameters, rayDepthLimit) == 52 &&
                  sizeof(AmbientLightParameters) == 56,
              "AmbientLightParameters layout");
static_assert(offsetof(DirectionalLightParameters, lightAngle) == 4 &&
                  offsetof(DirectionalLightParameters, common) == 8 &&
                  sizeof(DirectionalLightParameters) == 68,
              "DirectionalLightParameters layout");
static_assert(offsetof(PointLightParameters, common) == 8 &&
                  offsetof(PointLightParameters, fogRadius) == 68 &&
                  offsetof(PointLightParameters, lightProfile) == 80 && sizeof(PointLightParameters) == 84,
              "PointLightParameters layout");
static_assert(offsetof(SpotLightParameters, barnDoors) == 12 &&
                  offsetof(SpotLightParameters, useDecayRegions) == 32 &&
                  offsetof(SpotLightParameters, endDistance3) == 56 &&
                  offsetof(SpotLightParameters, lightRadius) == 60 &&
                  offsetof(SpotLightParameters, common) == 68 &&
                  offsetof(SpotLightParameters, fogSpread) == 128 && sizeof(SpotLightParameters) == 136,
              "SpotLightParameters layout");
static_assert(offsetof(AreaLightParameters, common) == 4 && sizeof(AreaLightParameters) == 64,
              "AreaLightParameters layout");
static_assert(offsetof(ShapeLightParameters, common) == 8 && sizeof(ShapeLightParameters) == 68,
              "ShapeLightParameters layout");
static_assert(offsetof(VolumeLightParameters, colorRamp) == 16 &&
                  offsetof(VolumeLightParameters, penumbraRamp) == 48 &&
                  offsetof(VolumeLightParameters, emitAmbient) == 68 &&
                  offsetof(VolumeLightParameters, lightRadius) == 72 &&
                  offsetof(VolumeLightParameters, common) == 80 &&
                  offsetof(VolumeLightParameters, fogIntensity) == 148 &&
                  offsetof(VolumeLightParameters, lightAngle) == 152,
              "VolumeLightParameters layout");
