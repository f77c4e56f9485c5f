// Parameter block of the image plane (keloImagePlane.cpp).
#pragma once

#include "framework/keloUtilities.h"

// Lists the image plane's fields in block order and builds their struct. The shader tests the two
// visibility switches first, then displayMode 0, and only then lets useColor choose the source.
// With useColor the plane is opaque, and gain, offset and alphaGain are not read. For a texture,
// displayMode acts before them, so mode 2 with an alphaGain of 0.5 still gives a see-through
// plane. The alphas of colorGain and colorOffset go unused.
#define KELO_IMAGE_PLANE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, integer, useColor, 0, "non-zero: `color` instead of the texture")                             \
    FIELD(ctx, texture, texture, 0, "looked up at the first texture vector")                                 \
    FIELD(ctx, color, color, KELO_RGBA(0.5, 0.5, 0.5, 1), "the colour shown with useColor")                  \
    FIELD(ctx, integer, displayMode, 1, "0 hidden, 2 opaque, 4 luminance, 5 alpha, else as is")              \
    FIELD(ctx, color, colorGain, KELO_RGBA(1, 1, 1, 1), "multiplies the image's colour")                     \
    FIELD(ctx, color, colorOffset, KELO_RGBA(0, 0, 0, 0), "added to the image's colour")                     \
    FIELD(ctx, scalar, alphaGain, 1, "multiplies the image's alpha")                                         \
    FIELD(ctx, integer, visibleInReflections, 0, "0: reflection rays pass through")                          \
    FIELD(ctx, integer, visibleInRefractions, 0, "0: refraction rays pass through")                          \
    FIELD(ctx, string, colorTransformName, 0, "a colour transform by name, or none")
KELO_PARAMETER_STRUCT(ImagePlaneParameters, KELO_IMAGE_PLANE_PARAMETERS);

// After the 12-byte head come 19 words: three colours of 4 and seven single words. The texture and
// the transform name take one 4-byte word each, too small for a 64-bit pointer.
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
