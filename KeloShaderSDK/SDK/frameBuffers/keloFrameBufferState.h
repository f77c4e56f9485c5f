// Access to the per-state frame-buffer records, and the state shaders that
// build them at state begin, reset them per sample and write them into the
// renderer's frame buffers at the end of each eye-ray sample.
#pragma once

#include "foundation/keloExport.h"
#include "foundation/keloMIDataPtr.h"
#include "foundation/keloParameterList.h"
#include "frameBuffers/keloPassMask.h"
#include "kelo/keloFrameBufferQueries.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_shader_api.h"

static_assert(sizeof(MIDataPtr<FrameBufferData>) == 16, "MIDataPtr crosses the library boundary");

// The camera's FrameBufferData, pinned; empty when there is none or when the
// block does not hold together. The one export with a decorated name.
KELO_EXPORT MIDataPtr<FrameBufferData> getFrameBufferDataBlock(miState* state);

// Parameters of keloFrameBufferInit.
#define KELO_FRAME_BUFFER_INIT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                          \
    FIELD(ctx, integer, nonMaterialPass, 0,                                                                  \
          "the non-material pass it initialises, an index into the frame-buffer data's list")                \
    FIELD(ctx, color, color, KELO_RGBA(0, 0, 0, 0), "the value the pass starts each sample with")
KELO_PARAMETER_STRUCT(FrameBufferInitParameters, KELO_FRAME_BUFFER_INIT_PARAMETERS);

// State shaders: opcode 0 state begins, 1 state ends, 2 sample begins, 3 eye-ray sample ends.
KELO_SHADER_DECLARATIONS(keloFrameBufferState)
// Seeds a non-material pass frame buffer with a colour at sample begin.
KELO_SHADER_DECLARATIONS(keloFrameBufferInit)

namespace kelo {

// The renderer reports pass output active (query 161 gives 1).
bool passOutputActive(miState* state);

} // namespace kelo
