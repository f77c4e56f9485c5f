// Parameter block of the simple and render-target shading engines.
#pragma once

#include "vorn/mi_types.h"

#include <cstddef>

struct ColorShadingEngineParameters {
    miColor color;
    miScalar alpha;
};

static_assert(offsetof(ColorShadingEngineParameters, alpha) == 16 &&
                  sizeof(ColorShadingEngineParameters) == 20,
              "shading-engine colour block layout");
