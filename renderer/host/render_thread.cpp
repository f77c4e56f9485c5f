/*
 * Ties a render thread to its render context for as long as the object lives, so that a shader's
 * state leads back to the thread's hit records and light loop counters.
 */
#include "render_thread.h"

#include "host.h"

#include <algorithm>

namespace vorn::host {

RenderThread::RenderThread(const TracedScene& scene, miRenderContext& context, miUint number)
    : scene_(scene), context_(context), number_(number) {
    context_.renderThread = this;
}

RenderThread::~RenderThread() {
    context_.renderThread = nullptr;
    Host::instance().database().mergeThreadPins();
}

// Asking for depth 2 first creates records 0 and 1 as well.
miRayHit& RenderThread::hitAt(size_t depth) {
    while (hits_.size() <= depth) {
        hits_.emplace_back();
    }
    return hits_[depth];
}

// A loop is identified by the state's address and the light, and a new one starts at 0. The
// reference points into a vector, so it must be used before another loop starts or ends.
miInteger& RenderThread::lightSampleCounter(const miState* state, miTag light) {
    for (LightLoop& loop : lightLoops_) {
        if (loop.state == state && loop.light == light) {
            return loop.next;
        }
    }
    lightLoops_.push_back({state, light, 0});
    return lightLoops_.back().next;
}

void RenderThread::endLightLoop(const miState* state, miTag light) {
    lightLoops_.erase(
        std::remove_if(lightLoops_.begin(), lightLoops_.end(),
                       [&](const LightLoop& loop) { return loop.state == state && loop.light == light; }),
        lightLoops_.end());
}

void RenderThread::forgetLightLoops(const miState* state) {
    lightLoops_.erase(std::remove_if(lightLoops_.begin(), lightLoops_.end(),
                                     [&](const LightLoop& loop) { return loop.state == state; }),
                      lightLoops_.end());
}

RenderThread* renderThreadOf(const miState* state) {
    return state != nullptr && state->renderContext != nullptr ? state->renderContext->renderThread : nullptr;
}

} // namespace vorn::host
