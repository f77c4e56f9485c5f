// Parameter block of the blend utility (keloBlend.cpp).
#pragma once

#include "framework/keloColorOperationShader.h"

#define KELO_BLEND_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                      \
    KELO_COLOR_OPERATION_HEAD(FIELD, ctx)                                                                    \
    FIELD(ctx, scalar, blender, 0.5, "the share of color1; not clamped")                                     \
    FIELD(ctx, color, color1, KELO_RGBA(1, 1, 1, 1), "the colour blender 1 gives")                           \
    FIELD(ctx, color, color2, KELO_RGBA(0, 0, 0, 1), "the colour blender 0 gives")
KELO_PARAMETER_STRUCT(BlendParameters, KELO_BLEND_PARAMETERS);

// A colour takes 16 bytes, so color1 at 20 puts color2 at 36 and the end at 52.
static_assert(offsetof(BlendParameters, blender) == 16 && offsetof(BlendParameters, color1) == 20 &&
                  offsetof(BlendParameters, color2) == 36 && sizeof(BlendParameters) == 52,
              "blend: words 4-12");
