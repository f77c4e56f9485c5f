// Parameter block of the use-background material (keloUseBackground.cpp).
#pragma once

#include "framework/keloUtilities.h"

// Describes the matte material's parameters as one field list, from which the parameter struct is
// generated, and then fixes the resulting layout at compile time. The order of the entries is the
// order in memory, so inserting, removing or resizing one moves the fields behind it. The shader
// code reads its inputs through the names given here.
#define KELO_USE_BACKGROUND_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                             \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, vector, normalCamera, KELO_XYZ(0, 0, 0), "replaces the shading normal when connected")        \
    FIELD(ctx, scalar, shadowMask, 1, "strength of the shadow darkening")                                    \
    FIELD(ctx, integer, reflectionLimit, 1, "reflection rays while the reflection level is below")           \
    FIELD(ctx, color, specularColor, KELO_RGBA(1, 1, 1, 1), "the reflection's colour")                       \
    FIELD(ctx, scalar, reflectivity, 0.5, "the reflection's weight; 0 traces no reflection")                 \
    FIELD(ctx, integer, matteOpacityMode, 0, "1 constant, 2 reflections raise it, else shadow-scaled")       \
    FIELD(ctx, scalar, matteOpacity, 1, "the matte opacity the mode starts from")                            \
    ARRAY(ctx, geometry, imagePlanes, "element 0: the image source")                                         \
    FIELD(ctx, scalar, reflectionBlur, 0, "cone half-angle over 90 degrees; 0 or less: mirror")              \
    FIELD(ctx, integer, reflectionBlurLimit, 1, "trace depth up to which reflection is blurred")             \
    FIELD(ctx, integer, reflectionRays, 1, "reflection rays of a blurred reflection")                        \
    FIELD(ctx, scalar, occlusionAmount, 0, "how much ambient occlusion darkens the background")
KELO_PARAMETER_STRUCT(UseBackgroundParameters, KELO_USE_BACKGROUND_PARAMETERS);

// The material head fills the first 12 bytes; a vector then takes 12, a colour 16, a scalar or
// integer 4 and the array 12. So specularColor at 32 puts reflectivity at 48, and imagePlanes at
// 60 puts reflectionBlur at 72. reflectionBlurLimit is not named but can only sit at 76, between
// its checked neighbours. The 88 bytes in total are 22 words of 4.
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
