// Parameter blocks of the shading engines.
#pragma once

#include "foundation/keloParameterList.h"

#include <cstddef>

// The simple and render-target engines.
#define KELO_COLOR_SHADING_ENGINE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                       \
    FIELD(ctx, color, color, KELO_RGBA(0.5, 0.5, 0.5, 1), "the colour it returns")                           \
    FIELD(ctx, scalar, alpha, 1, "the alpha it returns")
// Field order fixes the memory layout: the four-float colour fills bytes 0 to 15 and alpha follows
// at 16, which the assertion below pins.
KELO_PARAMETER_STRUCT(ColorShadingEngineParameters, KELO_COLOR_SHADING_ENGINE_PARAMETERS);

// keloVornShadingEngine.
#define KELO_SHADING_ENGINE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                             \
    FIELD(ctx, color, surfaceShader, KELO_RGBA(0, 0, 0, 0), "must be connected; its result is the surface")  \
    FIELD(ctx, scalar, transparencyThreshold, 0, "see-through when lum(transparency) > 1 - threshold")       \
    FIELD(ctx, integer, colorOnly, 0, "non-zero: the result is an opaque colour with the matte in alpha")    \
    ARRAY(ctx, color, extraShaders, "evaluated for their side effects only")
// By the condition given for transparencyThreshold, a value of 0.25 makes the surface see-through
// above a luminance of 0.75, and the default 0 only above 1.
KELO_PARAMETER_STRUCT(ShadingEngineParameters, KELO_SHADING_ENGINE_PARAMETERS);

static_assert(offsetof(ColorShadingEngineParameters, alpha) == 16 &&
                  sizeof(ColorShadingEngineParameters) == 20,
              "shading-engine colour block layout");
// The colour takes 16 bytes, the scalar and the integer 4 each, so the array starts at 24 and its
// storage 8 bytes later. A field inserted before extraShaders shifts these offsets and stops the
// build.
static_assert(offsetof(ShadingEngineParameters, transparencyThreshold) == 16 &&
                  offsetof(ShadingEngineParameters, colorOnly) == 20 &&
                  offsetof(ShadingEngineParameters, extraShaders) == 24 &&
                  offsetof(ShadingEngineParameters, extraShaders.storage) == 32 &&
                  sizeof(ShadingEngineParameters) == 48,
              "shading-engine block layout");
