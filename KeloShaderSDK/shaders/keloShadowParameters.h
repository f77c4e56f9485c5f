// Parameter block of the shadow shader keloVornShadow, declared by the scene
// export; its offsets are part of the format.
#pragma once

#include "foundation/keloParameterList.h"

#include <cstddef>

#define KELO_SHADOW_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                     \
    FIELD(ctx, color, transparency, KELO_RGBA(0, 0, 0, 0), "transmission colour of the surface")             \
    FIELD(ctx, scalar, angleAttenuation, 0, "fall-off of the transmission towards grazing angles (0: none)") \
    FIELD(ctx, scalar, translucenceDepth, 0, "segment mode: shorter segments pass more light (0: off)")
KELO_PARAMETER_STRUCT(ShadowParameters, KELO_SHADOW_PARAMETERS);

static_assert(offsetof(ShadowParameters, angleAttenuation) == 16 &&
                  offsetof(ShadowParameters, translucenceDepth) == 20 && sizeof(ShadowParameters) == 24,
              "ShadowParameters layout");
