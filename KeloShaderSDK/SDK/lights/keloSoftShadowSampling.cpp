/*
 * Collects shadow samples into batches and mixes the batches into one transmission. A batch must
 * be summed, then averaged, before it reaches endSoftShadowSampling, which also closes the
 * accumulators opened by the caller.
 */
#include "lights/keloSoftShadowSampling.h"

namespace kelo {

namespace {

// A sample passes light when one of its channels reaches this.
constexpr miScalar passingTransmission = 1e-5f;
constexpr miScalar secondBatchWeight = 0.8f;
constexpr miScalar firstBatchWeight = 0.2f;

bool passes(const miColor& t) {
    return t.r >= passingTransmission || t.g >= passingTransmission || t.b >= passingTransmission;
}

bool fullyTransmitted(const miColor& t) {
    return t.r == 1.0f && t.g == 1.0f && t.b == 1.0f;
}

} // namespace

void addSoftShadowSample(SoftShadowBatch& batch, miUint count, FrameBufferRecord* records, miState* state) {
    miColor t{};
    // A failed trace or a blocked sample adds nothing, yet it still counts in the divisor of
    // averageSoftShadowBatch and so darkens the mean.
    if (!traceShadowAccumulate(count, records, &t, state) || !passes(t)) {
        return;
    }
    batch.sum.r += t.r;
    batch.sum.g += t.g;
    batch.sum.b += t.b;
    if (!fullyTransmitted(t)) {
        ++batch.partlyShadowed;
    }
}

void averageSoftShadowBatch(SoftShadowBatch& batch, miUint samples) {
    if (samples == 0) {
        return;
    }
    const miScalar perSample = 1.0f / static_cast<miScalar>(samples);
    batch.sum.r *= perSample;
    batch.sum.g *= perSample;
    batch.sum.b *= perSample;
}

bool softShadowNeedsSecondBatch(const SoftShadowBatch& first, miUint samples) {
    // With 16 samples, a count of 1 to 15 asks for more. Blocked and fully lit samples are not
    // counted, so a mix of just those two ends after the first batch.
    return first.partlyShadowed != 0 && first.partlyShadowed != samples;
}

bool endSoftShadowSampling(miColor& shadow, const SoftShadowBatch& first, const SoftShadowBatch* second,
                           miUint total, miUint count, FrameBufferRecord* records, const miColor* light,
                           const miColor* shadowColour) {
    if (second == nullptr) {
        shadow = {first.sum.r, first.sum.g, first.sum.b, 0.0f};
    } else {
        // Both sums are means by now, and the weights match the 4N and N sample counts. Means of
        // 0.75 (second) and 0.5 (first) give 0.6 + 0.1 = 0.7.
        shadow.r = secondBatchWeight * second->sum.r + firstBatchWeight * first.sum.r;
        shadow.g = secondBatchWeight * second->sum.g + firstBatchWeight * first.sum.g;
        shadow.b = secondBatchWeight * second->sum.b + firstBatchWeight * first.sum.b;
    }
    traceShadowAccumulateEnd(count, records, total, light, shadowColour);
    return passes(shadow);
}

} // namespace kelo
