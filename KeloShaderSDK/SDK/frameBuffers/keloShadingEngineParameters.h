// Parameter blocks of the shading engines.
#pragma once

#include "keloParameters.h"
#include "vorn/mi_types.h"

#include <cstddef>

// The simple and render-target engines.
struct ColorShadingEngineParameters {
    miColor color;
    miScalar alpha;
};

// keloVornShadingEngine.
struct ShadingEngineParameters {
    miColor surfaceShader;                // must be connected; its result is the surface
    miScalar transparencyThreshold;       // see-through when lum(transparency) > 1 - threshold
    miInteger colorOnly;                  // non-zero: the result is an opaque colour with the matte in alpha
    ParameterArray<miColor> extraShaders; // evaluated for their side effects only
};

static_assert(offsetof(ColorShadingEngineParameters, alpha) == 16 &&
                  sizeof(ColorShadingEngineParameters) == 20,
              "shading-engine colour block layout");
static_assert(offsetof(ShadingEngineParameters, transparencyThreshold) == 16 &&
                  offsetof(ShadingEngineParameters, colorOnly) == 20 &&
                  offsetof(ShadingEngineParameters, extraShaders) == 24 &&
                  offsetof(ShadingEngineParameters, extraShaders.storage) == 32 &&
                  sizeof(ShadingEngineParameters) == 48,
              "shading-engine block layout");
