// keloFrameBufferLens: traces the eye ray. When the state has no instance
// afterwards (nothing was hit, so no shading engine filled the frame-buffer
// records), the traced colour goes to the beauty passes as the value that
// keloFrameBufferState writes at the end of the sample.
#include "frameBuffers/keloFrameBufferState.h"
#include "framework/keloUtilities.h"

namespace {

void handColorToPasses(const miColor& color, FrameBufferRecord* records, const PassTypeRange& range) {
    for (miInteger k = range.first; k < range.first + range.count; ++k) {
        if (records[k].levels != nullptr) {
            records[k].levels[0].passedValue = color;
        }
    }
}

} // namespace

KELO_SHADER_VERSION(keloFrameBufferLens)

KELO_SHADER(keloFrameBufferLens, miColor* result, miState* state, void*) {
    if (result == nullptr || state == nullptr) {
        return miFALSE;
    }
    miVector origin = state->org;
    miVector direction = state->dir;
    const miBoolean traced = mi_trace_eye(result, state, &origin, &direction);
    if (!traced || state->instance != 0) {
        return traced;
    }
    PassTypeTable* table = nullptr;
    FrameBufferRecord* records = nullptr;
    if (getFrameBufferInfo(state, &table, &records) > 0) {
        handColorToPasses(*result, records, table->types[PASS_BEAUTY]);
        handColorToPasses(*result, records, table->types[PASS_BEAUTY_NO_SHADOW]);
    }
    return traced;
}
