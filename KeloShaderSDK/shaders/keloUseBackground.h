// Parameter block of the use-background material (keloUseBackground.cpp).
#pragma once

#include "framework/keloUtilities.h"

#define KELO_USE_BACKGROUND_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                             \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, vector, normalCamera) /* replaces the shading normal when connected */                        \
    FIELD(ctx, scalar, shadowMask)   /* strength of the shadow darkening */                                  \
    FIELD(ctx, integer, reflectionLimit)                                                                     \
    FIELD(ctx, color, specularColor)                                                                         \
    FIELD(ctx, scalar, reflectivity)                                                                         \
    FIELD(ctx, integer, matteOpacityMode) /* 1 constant, 2 reflections raise it, else shadow-scaled */       \
    FIELD(ctx, scalar, matteOpacity)                                                                         \
    ARRAY(ctx, geometry, imagePlanes)  /* element 0: the image source */                                     \
    FIELD(ctx, scalar, reflectionBlur) /* cone half-angle over 90 degrees; 0 or less: mirror */              \
    FIELD(ctx, integer, reflectionBlurLimit)                                                                 \
    FIELD(ctx, integer, reflectionRays)                                                                      \
    FIELD(ctx, scalar, occlusionAmount)
KELO_PARAMETER_STRUCT(UseBackgroundParameters, KELO_USE_BACKGROUND_PARAMETERS);

static_assert(offsetof(UseBackgroundParameters, normalCamera) == 12 &&
                  offsetof(UseBackgroundParameters, shadowMask) == 24 &&
                  offsetof(UseBackgroundParameters, reflectionLimit) == 28 &&
                  offsetof(UseBackgroundParameters, specularColor) == 32 &&
                  offsetof(UseBackgroundParameters, reflectivity) == 48 &&
                  offsetof(UseBackgroundParameters, matteOpacityMode) == 52 &&
                  offsetof(UseBackgroundParameters, matteOpacity) == 56 &&
                  offsetof(UseBackgroundParameters, imagePlanes) == 60 &&
                  offsetof(UseBackgroundParameters, reflectionBlur) == 72 &&
                  offsetof(UseBackgroundParameters, reflectionRays) == 80 &&
                  offsetof(UseBackgroundParameters, occlusionAmount) == 84 &&
                  sizeof(UseBackgroundParameters) == 88,
              "use background: 22 words");
