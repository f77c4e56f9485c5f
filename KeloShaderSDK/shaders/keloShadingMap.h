// Parameter block of the shading map (keloShadingMap.cpp).
#pragma once

#include "framework/keloUtilities.h"

// Lays out, in memory order, the inputs of a shader that evaluates color first and then reads
// shadingMapColor at the coordinates taken from it. With matteOpacityMode 0 it ends before either
// is read. In a mode other than 0 and 1, matteOpacity 0.5 and transparency 0.2 return 0.5 x 0.8 =
// 0.4.
#define KELO_SHADING_MAP_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, color, color, KELO_RGBA(0, 0, 0, 0), "its components give the lookup coordinates")            \
    FIELD(ctx, color, transparency, KELO_RGBA(0, 0, 0, 0), "the transparency it returns")                    \
    FIELD(ctx, integer, matteOpacityMode, 0,                                                                 \
          "0 no matte and nothing else evaluated, 1 constant, other scaled")                                 \
    FIELD(ctx, scalar, matteOpacity, 1, "the matte opacity it returns")                                      \
    FIELD(ctx, integer, passMode, 0,                                                                         \
          "which evaluation writes passes: 0 color, 1 shadingMapColor, 3 the shader")                        \
    FIELD(ctx, color, glowColor, KELO_RGBA(0, 0, 0, 0), "the glow it returns")                               \
    FIELD(ctx, color, shadingMapColor, KELO_RGBA(0, 0, 0, 0), "looked up at the derived coordinates")        \
    FIELD(ctx, integer, mapFunctionU, 0, "0 hue, 1 saturation, 2 value, 3 red, 4 green, 5 blue, other mean") \
    FIELD(ctx, integer, mapFunctionV, 0, "as mapFunctionU, for the second coordinate")
// With both map functions at 0, the two coordinates are the same hue, so the lookup runs along the
// diagonal of the texture.
KELO_PARAMETER_STRUCT(ShadingMapParameters, KELO_SHADING_MAP_PARAMETERS);

// Offsets here are plain bytes: color at 12 follows a head of three words and takes 16, so
// transparency starts at 28. The size closes the block: mapFunctionV sits at 92 and ends at 96.
static_assert(offsetof(ShadingMapParameters, color) == 12 &&
                  offsetof(ShadingMapParameters, transparency) == 28 &&
                  offsetof(ShadingMapParameters, matteOpacityMode) == 44 &&
                  offsetof(ShadingMapParameters, passMode) == 52 &&
                  offsetof(ShadingMapParameters, glowColor) == 56 &&
                  offsetof(ShadingMapParameters, shadingMapColor) == 72 &&
                  offsetof(ShadingMapParameters, mapFunctionU) == 88 && sizeof(ShadingMapParameters) == 96,
              "shading map: words 0-23");
