// Parameter block of the hair material (keloHair.cpp).
#pragma once

#include "framework/keloUtilities.h"

// Lists the hair material's fields once, in block order, and builds the struct
// HairShaderParameters from the list. The order is the layout: the three unread colours still take
// 16 bytes each, so dropping one would move the fields after it away from the offsets the scene's
// data is laid out for.
#define KELO_HAIR_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                       \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, color, unreadColor0, KELO_RGBA(0, 0, 0, 0), "declared by the scene, not read")                \
    FIELD(ctx, color, unreadColor1, KELO_RGBA(0, 0, 0, 0), "declared by the scene, not read")                \
    FIELD(ctx, scalar, specularPower, 20, "raised to at least 3")                                            \
    FIELD(ctx, color, specularColor, KELO_RGBA(0.5, 0.5, 0.5, 1), "the highlight's colour")                  \
    FIELD(ctx, scalar, backlightWeight, 0, "diffuse kept for a light behind the hair; 1: view independent")  \
    FIELD(ctx, color, unreadColor2, KELO_RGBA(0, 0, 0, 0), "declared by the scene, not read")                \
    FIELD(ctx, scalar, opacity, 1, "the hair's opacity")
KELO_PARAMETER_STRUCT(HairShaderParameters, KELO_HAIR_PARAMETERS);

// The head takes 12 bytes and the first two unread colours 32, which puts specularPower at 44;
// unreadColor2 fills 68 to 84, just before opacity.
static_assert(offsetof(HairShaderParameters, specularPower) == 44 &&
                  offsetof(HairShaderParameters, specularColor) == 48 &&
                  offsetof(HairShaderParameters, backlightWeight) == 64 &&
                  offsetof(HairShaderParameters, opacity) == 84 && sizeof(HairShaderParameters) == 88,
              "hair: 22 words");
