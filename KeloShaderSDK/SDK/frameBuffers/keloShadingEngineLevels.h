// What a shading engine does with the frame-buffer levels of its trace depth:
// before the surface runs it decides which records take values at this depth,
// and after it hands the values and the surface's opacity up.
#pragma once

#include "frameBuffers/keloPassMask.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

namespace kelo {

// Prepares the level of every record for the state's depth from the ray type,
// the record flags, the material's pass mask and the records' level windows.
// True when some record takes the surface's values (it has to be evaluated).
bool prepareFrameBufferLevels(miState* state, miUint count, FrameBufferRecord* records, const PassMask& mask);

// Records the surface's opacity in the levels that take it and sets the
// values handed to the parent depth. Returns the largest transparency per
// channel that the records leave for what lies behind the surface.
miColor handUpFrameBufferLevels(miState* state, miUint count, FrameBufferRecord* records,
                                const miColor& opaque);

} // namespace kelo
