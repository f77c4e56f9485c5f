// Parameter block of the image plane (keloImagePlane.cpp).
#pragma once

#include "framework/keloUtilities.h"

#define KELO_IMAGE_PLANE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, integer, useColor) /* non-zero: `color` instead of the texture */                             \
    FIELD(ctx, texture, texture)  /* looked up at the first texture vector */                                \
    FIELD(ctx, color, color)                                                                                 \
    FIELD(ctx, integer, displayMode) /* 0 hidden, 2 opaque, 4 luminance, 5 alpha, else as is */              \
    FIELD(ctx, color, colorGain)                                                                             \
    FIELD(ctx, color, colorOffset)                                                                           \
    FIELD(ctx, scalar, alphaGain)                                                                            \
    FIELD(ctx, integer, visibleInReflections) /* 0: reflection rays pass through */                          \
    FIELD(ctx, integer, visibleInRefractions) /* 0: refraction rays pass through */                          \
    FIELD(ctx, string, colorTransformName)    /* a colour transform by name, or none */
KELO_PARAMETER_STRUCT(ImagePlaneParameters, KELO_IMAGE_PLANE_PARAMETERS);

static_assert(offsetof(ImagePlaneParameters, useColor) == 12 &&
                  offsetof(ImagePlaneParameters, texture) == 16 &&
                  offsetof(ImagePlaneParameters, color) == 20 &&
                  offsetof(ImagePlaneParameters, displayMode) == 36 &&
                  offsetof(ImagePlaneParameters, colorGain) == 40 &&
                  offsetof(ImagePlaneParameters, colorOffset) == 56 &&
                  offsetof(ImagePlaneParameters, alphaGain) == 72 &&
                  offsetof(ImagePlaneParameters, visibleInReflections) == 76 &&
                  offsetof(ImagePlaneParameters, visibleInRefractions) == 80 &&
                  offsetof(ImagePlaneParameters, colorTransformName) == 84 &&
                  sizeof(ImagePlaneParameters) == 88,
              "image plane: 22 words");
