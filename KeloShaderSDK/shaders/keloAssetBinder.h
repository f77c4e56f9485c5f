// Parameter block of the asset binder (keloAssetBinder.cpp).
#pragma once

#include "framework/keloUtilities.h"

// The order of the fields sets their offsets, so a field added, removed or moved shifts those
// after it. matteOpacity counts only in modes 1 and 2: in mode 2 an alpha of 0.25 with opacity 1
// gives a matte of 0.75.
#define KELO_ASSET_BINDER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                               \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, shader, material, 0, "the bound material shader, read as stored")                             \
    FIELD(ctx, integer, matteOpacityMode, 0,                                                                 \
          "0 no matte, 1 constant, 2 scaled by 1 - alpha, other unwritten")                                  \
    FIELD(ctx, scalar, matteOpacity, 1, "the matte opacity it gives the bound material")                     \
    FIELD(ctx, scalar, glowIntensity, 0, "the glow it gives the bound material")
KELO_PARAMETER_STRUCT(AssetBinderParameters, KELO_ASSET_BINDER_PARAMETERS);

// The head fills bytes 0 to 11; matteOpacity is not checked by name but lies between the two
// checked neighbours, at 20.
static_assert(offsetof(AssetBinderParameters, material) == 12 &&
                  offsetof(AssetBinderParameters, matteOpacityMode) == 16 &&
                  offsetof(AssetBinderParameters, glowIntensity) == 24 && sizeof(AssetBinderParameters) == 28,
              "asset binder: words 0-6");
