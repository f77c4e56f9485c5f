// Parameter block of the shadow shader keloVornShadow, declared by the scene
// export; its offsets are part of the format.
#pragma once

#include "vorn/mi_types.h"

#include <cstddef>

struct ShadowParameters {
    miColor transparency;       // transmission colour of the surface
    miScalar angleAttenuation;  // fall-off of the transmission towards grazing angles (0: none)
    miScalar translucenceDepth; // segment mode: shorter segments pass more light (0: off)
};

static_assert(offsetof(ShadowParameters, angleAttenuation) == 16 &&
                  offsetof(ShadowParameters, translucenceDepth) == 20 && sizeof(ShadowParameters) == 24,
              "ShadowParameters layout");
