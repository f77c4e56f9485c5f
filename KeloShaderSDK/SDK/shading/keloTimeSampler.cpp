/*
 * Spreads a loop's samples over the shutter interval by moving state->time. tmsampler_init sets
 * the count and step, tmsampler_isDone ends the loop, and tmsampler_next advances index and time
 * together. When time sampling is off or not possible, the sampler keeps one sample and step 0, so
 * the same loop runs once.
 */
#include "kelo/keloTimeSampler.h"

#include "vorn/mi_shader_api.h"

#include <algorithm>

namespace {

constexpr miUint mostSamples = 100;
constexpr miScalar lowestContrast = 0.01f;

// Time sampling needs the plain rendering mode (query 142 failing or 0) and a
// scene without motion steps (query 158 answering 0; a failure counts as steps).
bool renderAllowsTimeSampling(miState* state) {
    miInteger mode = 0;
    if (mi_query(miQ_RENDER_MODE, state, 0, &mode) && mode != 0) {
        return false;
    }
    miInteger motionSteps = 0;
    return mi_query(miQ_MOTION_STEPS, state, 0, &motionSteps) && motionSteps == 0;
}

// Truncates the reciprocal, so 0.3 gives 3 samples; the small addend keeps a quotient just under a
// whole number from losing one.
miUint samplesForContrast(miScalar contrast) {
    if (contrast >= 1.0f) {
        return 1;
    }
    if (contrast < lowestContrast) {
        return mostSamples;
    }
    return static_cast<miUint>(1.0f / contrast + 1e-5f);
}

} // namespace

void tmsampler_init(TmSampler* sampler, miState* state, bool enable) {
    if (sampler == nullptr) {
        return;
    }
    *sampler = TmSampler{0, 1, 0.0f};
    if (!enable || state == nullptr || state->options == nullptr) {
        return;
    }
    const miOptions& options = *state->options;
    // The smallest channel decides, since the lowest contrast asks for the most samples.
    const miScalar contrast =
        std::min({options.timeContrast.r, options.timeContrast.g, options.timeContrast.b});
    if (!(options.shutterDelay < options.shutter) || !renderAllowsTimeSampling(state) || !(contrast > 0.0f)) {
        return;
    }
    sampler->count = samplesForContrast(contrast);
    sampler->step = (options.shutter - options.shutterDelay) / static_cast<miScalar>(sampler->count);
}

bool tmsampler_isDone(const TmSampler* sampler) {
    return sampler == nullptr || sampler->index >= sampler->count;
}

void tmsampler_next(TmSampler* sampler, miState* state) {
    if (sampler == nullptr) {
        return;
    }
    // The count advances even without a state, so that sampling loops end.
    ++sampler->index;
    if (state == nullptr || state->options == nullptr) {
        return;
    }
    const miOptions& options = *state->options;
    state->time += sampler->step;
    // Wraps past the end of the interval: from 0 to 1 with step 0.25, time 0.9 moves to 1.15 and
    // becomes 0.15. A time that starts inside the interval is back there after count steps, up to
    // rounding.
    if (state->time > options.shutter) {
        state->time -= options.shutter - options.shutterDelay;
    }
}
