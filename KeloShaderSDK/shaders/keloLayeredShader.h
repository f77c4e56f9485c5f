// Parameter block of the layered shader (keloLayeredShader.cpp): layers from
// the top down, each a colour covering what lies below by its opacity.
#pragma once

#include "framework/keloColorOperationShader.h"

// One layer.
struct LayeredShaderLayer {
    // Not read for shadow rays. With weightByLayerOpacity 0 it is added without the layer's
    // opacity, so a fully transparent layer still adds its colour.
    miColor color;
    // Alpha is ignored: the opacity is 1 - transparency in r, g and b, and 1 in alpha. A value of
    // 0.25 under a remaining 0.5 passes 0.125 on.
    miColor transparency;
    // Scaled by what the layers above let through, before this layer's own transparency is
    // applied.
    miColor glowColor;
};

namespace kelo::declared {
using layer = LayeredShaderLayer;
} // namespace kelo::declared
// Repeats the fields of LayeredShaderLayer in order; change both together.
#define KELO_DECLARED_TYPE_layer "struct { color color; color transparency; color glowColor }"

#define KELO_LAYERED_SHADER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                             \
    KELO_COLOR_OPERATION_HEAD(FIELD, ctx)                                                                    \
    FIELD(ctx, integer, weightByLayerOpacity, 0, "colour and glow times the layer's opacity")                \
    ARRAY(ctx, layer, layers, "layer 0 on top")                                                              \
    FIELD(ctx, integer, matteOpacityMode, 1, "1 constant, other: scaled by coverage; 0 opaque to shadows")   \
    FIELD(ctx, scalar, matteOpacity, 1, "the matte opacity the mode starts from")
KELO_PARAMETER_STRUCT(LayeredShaderParameters, KELO_LAYERED_SHADER_PARAMETERS);

static_assert(sizeof(LayeredShaderLayer) == 48, "a layer is 12 words");
// The array takes 56 bytes, 8 more than one 48-byte layer, so matteOpacityMode lands at 20 + 56 =
// 76.
static_assert(offsetof(LayeredShaderParameters, weightByLayerOpacity) == 16 &&
                  offsetof(LayeredShaderParameters, layers) == 20 &&
                  offsetof(LayeredShaderParameters, matteOpacityMode) == 76 &&
                  offsetof(LayeredShaderParameters, matteOpacity) == 80 &&
                  sizeof(LayeredShaderParameters) == 84,
              "layered shader: words 4-20");
