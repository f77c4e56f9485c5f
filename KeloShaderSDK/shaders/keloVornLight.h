// The parameter blocks of the ambient, the directional and the default light.
// The scene export declares them to the renderer, so every offset is part of
// the format.
#pragma once

#include "lights/keloLightParameters.h"

#include <cstddef>

// The order of entries sets the struct's offsets, so a new, moved or retyped entry shifts those
// after it. With c the cosine term taken from dot_nd, ambientLight scales the intensity by 1 +
// ambientShade * (c - 1): at the default 0.45 that is 1 for c = 1, 0.55 for c = 0 and 0.1 for c =
// -1. An ambientShade of 1 leaves no light from c = 0 downwards.
#define KELO_AMBIENT_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                              \
    FIELD(ctx, scalar, ambientShade, 0.45,                                                                   \
          "0: independent of direction, 1: fully shaded by the angle to the light")                          \
    FIELD(ctx, scalar, lightRadius, 0, "soft-shadow disc radius; 0 or less: hard shadows")                   \
    FIELD(ctx, color, colour, KELO_RGBA(1, 1, 1, 1), "the light's colour")                                   \
    FIELD(ctx, scalar, intensity, 1, "multiplies the colour")                                                \
    FIELD(ctx, boolean, useRayTraceShadows, false, "cast ray-traced shadows")                                \
    FIELD(ctx, color, shadowColour, KELO_RGBA(0, 0, 0, 1), "the light where it is fully shadowed")           \
    FIELD(ctx, integer, shadowRays, 1, "soft-shadow samples; 0 (or less) turns ray-traced shadows off")      \
    FIELD(ctx, integer, rayDepthLimit, 1, "shadows only while the trace depth is below it; 0 casts none")
KELO_PARAMETER_STRUCT(AmbientLightParameters, KELO_AMBIENT_LIGHT_PARAMETERS);

// The directional and the default light.
#define KELO_DIRECTIONAL_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                          \
    FIELD(ctx, boolean, useLightPosition, false, "points behind the light's origin plane are unlit")         \
    FIELD(ctx, scalar, lightAngle, 0, "soft-shadow half-angle in degrees; 0 or less: hard shadows")          \
    GROUP(ctx, CommonLightParameters, common, KELO_COMMON_LIGHT_PARAMETERS)
// Both keloVornDirectionalLight and keloVornDefaultLight read this block, so a change here reaches
// both. The shared fields sit in a nested member and are read as paras.common.intensity.
KELO_PARAMETER_STRUCT(DirectionalLightParameters, KELO_DIRECTIONAL_LIGHT_PARAMETERS);

// A colour takes 16 bytes, which puts intensity at 8 + 16 = 24. The boolean's slot runs from 28 to
// 32, padding included.
static_assert(offsetof(AmbientLightParameters, colour) == 8 &&
                  offsetof(AmbientLightParameters, intensity) == 24 &&
                  offsetof(AmbientLightParameters, useRayTraceShadows) == 28 &&
                  offsetof(AmbientLightParameters, shadowColour) == 32 &&
                  offsetof(AmbientLightParameters, shadowRays) == 48 &&
                  offsetof(AmbientLightParameters, rayDepthLimit) == 52 &&
                  sizeof(AmbientLightParameters) == 56,
              "AmbientLightParameters layout");
// The common group fills the remaining 68 - 8 = 60 bytes, so growing it breaks the build here too;
// the order inside the group is not checked at this point.
static_assert(offsetof(DirectionalLightParameters, lightAngle) == 4 &&
                  offsetof(DirectionalLightParameters, common) == 8 &&
                  sizeof(DirectionalLightParameters) == 68,
              "DirectionalLightParameters layout");
