// keloFrameBufferLens: traces the eye ray. When the state has no instance
// afterwards (nothing was hit, so no shading engine filled the frame-buffer
// records), the traced colour goes to the beauty passes as the value that
// keloFrameBufferState writes at the end of the sample.
#include "frameBuffers/keloFrameBufferState.h"
#include "framework/keloUtilities.h"
#include "services/keloMessages.h"

#include <atomic>

namespace {

void handColorToPasses(const miColor& color, FrameBufferRecord* records, const PassTypeRange& range) {
    for (miInteger k = range.first; k < range.first + range.count; ++k) {
        if (records[k].levels != nullptr) {
            records[k].levels[0].passedValue = color;
        }
    }
}

// The lens traces the eye ray; met again on the same thread while it does, it
// is the camera's volume or another shader of that ray, and would call itself
// without end.
thread_local bool tracingEyeRay = false;

std::atomic<bool> toldOfNestedCall{false};

} // namespace

KELO_SHADER_VERSION(keloFrameBufferLens)

KELO_SHADER(keloFrameBufferLens, miColor* result, miState* state, void*) {
    if (result == nullptr || state == nullptr) {
        return miFALSE;
    }
    if (tracingEyeRay) {
        kelo::reportErrorOnce(toldOfNestedCall,
                              "keloFrameBufferLens(): called while it traces an eye ray (it "
                              "is used other than as the camera's lens); that call does "
                              "nothing.");
        return miFALSE;
    }
    miVector origin = state->org;
    miVector direction = state->dir;
    tracingEyeRay = true;
    const miBoolean traced = mi_trace_eye(result, state, &origin, &direction);
    tracingEyeRay = false;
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
