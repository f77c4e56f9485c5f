// Finding a record's level for a trace depth. Every record owns trace depth
// limit + 2 levels; a depth outside that block has no level, and writers treat
// it as closed.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

namespace kelo {

// Trace depth limits beyond this are taken as this, so that level blocks stay
// of a sane size.
constexpr miInteger maxTraceDepthLimit = 4096;

// The renderer's trace depth limit as the level blocks are sized (a negative
// option counts as 0).
inline miInteger traceDepthLimit(const miState* state) {
    if (state == nullptr || state->options == nullptr || state->options->traceDepth < 0) {
        return 0;
    }
    return state->options->traceDepth < maxTraceDepthLimit ? state->options->traceDepth : maxTraceDepthLimit;
}

inline miInteger levelsPerRecord(const miState* state) {
    return traceDepthLimit(state) + 2;
}

// The trace depth of a state: its reflection level plus its refraction level.
inline long long traceDepth(const miState* state) {
    return static_cast<long long>(state->reflectionLevel) + state->refractionLevel;
}

// Level (trace depth + depthOffset) of the record, or null outside its block.
inline FrameBufferLevel* levelAtDepth(const miState* state, const FrameBufferRecord& record,
                                      int depthOffset = 0) {
    if (state == nullptr || record.levels == nullptr) {
        return nullptr;
    }
    const long long depth = traceDepth(state) + depthOffset;
    if (depth < 0 || depth >= levelsPerRecord(state)) {
        return nullptr;
    }
    return record.levels + depth;
}

} // namespace kelo
