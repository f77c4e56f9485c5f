// Parameter block of the hair material (keloHair.cpp).
#pragma once

#include "framework/keloUtilities.h"

#define KELO_HAIR_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                       \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, color, unreadColor0) /* declared by the scene, not read */                                    \
    FIELD(ctx, color, unreadColor1)                                                                          \
    FIELD(ctx, scalar, specularPower) /* raised to at least 3 */                                             \
    FIELD(ctx, color, specularColor)                                                                         \
    FIELD(ctx, scalar, backlightWeight) /* diffuse kept for a light behind the hair; 1: view independent */  \
    FIELD(ctx, color, unreadColor2)                                                                          \
    FIELD(ctx, scalar, opacity)
KELO_PARAMETER_STRUCT(HairShaderParameters, KELO_HAIR_PARAMETERS);

static_assert(offsetof(HairShaderParameters, specularPower) == 44 &&
                  offsetof(HairShaderParameters, specularColor) == 48 &&
                  offsetof(HairShaderParameters, backlightWeight) == 64 &&
                  offsetof(HairShaderParameters, opacity) == 84 && sizeof(HairShaderParameters) == 88,
              "hair: 22 words");
