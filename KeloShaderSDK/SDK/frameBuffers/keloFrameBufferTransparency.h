// The frame-buffer levels of the current trace depth around the ray that a
// shading engine traces behind its surface: the front's values are set aside,
// the ray behind fills the levels afresh, and the front is composited over it.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

#include <cstddef>

// What is set aside of one record's level (9 words).
struct FrameBufferLevelScratch {
    miColor passedValue;
    miColor opacity;
    miUint flags;
};

static_assert(offsetof(FrameBufferLevelScratch, opacity) == 16 &&
                  offsetof(FrameBufferLevelScratch, flags) == 32 && sizeof(FrameBufferLevelScratch) == 36,
              "level scratch is 9 words a record");

namespace kelo {

// Sets aside each level's flags, handed-up value and opacity, and clears the
// latter two. A record whose front is opaque is closed for the path behind.
void saveFrameBufferLevels(miState* state, FrameBufferLevelScratch* scratch, miUint count,
                           FrameBufferRecord* records);

// Composites the set-aside front over what the ray behind left in the levels.
void compositeFrameBufferLevels(miState* state, bool refractionHandled, bool seeThrough,
                                const FrameBufferLevelScratch* scratch, miUint count,
                                FrameBufferRecord* records);

// Whether some record takes a value from behind the surface at all.
bool anyFrameBufferNeedsBehind(miState* state, bool refractionHandled, bool seeThrough, miUint count,
                               const FrameBufferRecord* records);

} // namespace kelo
