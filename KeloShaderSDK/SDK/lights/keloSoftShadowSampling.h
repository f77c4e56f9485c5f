// The sampling scheme of the soft-shadow samplers: a batch of N samples, and
// when it finds some but not all samples partly shadowed a second batch of 4N
// that weighs 0.8 against the first batch's 0.2. Each sample is placed on the
// state by the sampler (origin and direction of the shadow ray, dot_nd), then
// traced through the per-record shadow accumulators of the light loop.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "kelo/keloLightLoop.h"
#include "vorn/mi_shader_api.h"

namespace kelo {

// The largest sample count a sampler takes: five times it still fits the
// unsigned sample total handed to the accumulators.
constexpr miUint largestSoftShadowSampleCount = 0xFFFFFFFFu / 5u;

struct SoftShadowBatch {
    miColor sum{};             // transmission sum over the samples that pass light, then their mean
    miUint partlyShadowed = 0; // samples that pass light but not all of it
};

// Traces the shadow of the sample just placed and adds it to the batch.
void addSoftShadowSample(SoftShadowBatch& batch, miUint count, FrameBufferRecord* records, miState* state);
// Divides the batch's sum by its sample count.
void averageSoftShadowBatch(SoftShadowBatch& batch, miUint samples);
// Whether the second batch is due after a first batch of `samples`.
bool softShadowNeedsSecondBatch(const SoftShadowBatch& first, miUint samples);
// The accumulators' end for `total` samples; writes the output transmission
// (mixed from both batches, or the first alone) and tells whether light passes.
bool endSoftShadowSampling(miColor& shadow, const SoftShadowBatch& first, const SoftShadowBatch* second,
                           miUint total, miUint count, FrameBufferRecord* records, const miColor* light,
                           const miColor* shadowColour);

// One batch: `place(state, s0, s1)` puts each sample of mi_sample's
// two-dimensional sequence on the state before it is traced. Stops after
// `samples` samples, or earlier when mi_sample has no more.
template <typename Place>
SoftShadowBatch traceSoftShadowBatch(miUint samples, miState* state, miUint count, FrameBufferRecord* records,
                                     const Place& place) {
    SoftShadowBatch batch;
    miInteger instance = 0;
    miUint requested = samples;
    double numbers[2] = {0.0, 0.0};
    for (miUint k = 0; k < samples && mi_sample(numbers, &instance, state, 2, &requested); ++k) {
        place(state, numbers[0], numbers[1]);
        addSoftShadowSample(batch, count, records, state);
    }
    averageSoftShadowBatch(batch, samples);
    return batch;
}

// The whole scheme for `samples` samples (at least 1, at most
// largestSoftShadowSampleCount); the mean transmission goes to `shadow`. True
// when at least one of its red, green and blue passes light. The caller
// restores the state's ray afterwards.
template <typename Place>
bool traceSoftShadowSamples(miColor* shadow, const miColor* light, const miColor* shadowColour,
                            miUint samples, miState* state, miUint count, FrameBufferRecord* records,
                            const Place& place) {
    samples =
        samples < 1u ? 1u : (samples > largestSoftShadowSampleCount ? largestSoftShadowSampleCount : samples);
    miColor ownShadow{};
    miColor& out = shadow != nullptr ? *shadow : ownShadow;
    traceShadowAccumulateBegin(count, records);
    const SoftShadowBatch first = traceSoftShadowBatch(samples, state, count, records, place);
    if (!softShadowNeedsSecondBatch(first, samples)) {
        return endSoftShadowSampling(out, first, nullptr, samples, count, records, light, shadowColour);
    }
    const SoftShadowBatch second = traceSoftShadowBatch(4u * samples, state, count, records, place);
    return endSoftShadowSampling(out, first, &second, 5u * samples, count, records, light, shadowColour);
}

} // namespace kelo
