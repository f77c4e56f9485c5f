#include "framework/keloPassShader.h"

#include "frameBuffers/keloPassContinuationSnapshot.h"
#include "kelo/keloConstants.h"

namespace {

// What query 161 answers; 0 when it fails.
miInteger passOutputMode(miState* state) {
    miInteger mode = 0;
    return mi_query(miQ_PASS_OUTPUT, state, 0, &mode) ? mode : 0;
}

// Luminance of the surface's transparency, summed in this order so that values
// at the threshold compare as the base library's do.
miScalar transparencyLuminance(const miColor& t) {
    return VORN_LUMINANCE_GREEN * t.g + VORN_LUMINANCE_RED * t.r + VORN_LUMINANCE_BLUE * t.b;
}

// Continues the sample's ray for the passes only. What the ray passes through
// writes its own pass values, but the sample's records, FrameBufferState and
// base-state accumulators are put back as they were. False when no ray was
// traced.
bool continueForPasses(miState* state, FrameBufferState& fbState) {
    const kelo::PassContinuationSnapshot snapshot(state, fbState);
    if (!snapshot.taken()) {
        return false;
    }
    fbState.flags |= FBS_TRACING_FOR_PASSES;
    miColor discarded{0.0f, 0.0f, 0.0f, 0.0f};
    mi_trace_continue(&discarded, state);
    return true;
}

} // namespace

bool PassShaderEyeRayFilter::accepts(miState* state) {
    if (passOutputMode(state) != 1) {
        return false;
    }
    return state->type == miRAY_EYE ||
           (state->type == miRAY_TRANSPARENT && state->reflectionLevel == 0 && state->refractionLevel == 0);
}

bool AOShaderEyeRayFilter::accepts(miState* state) {
    if (state->type != miRAY_EYE) {
        return false;
    }
    const miInteger mode = passOutputMode(state);
    return mode == 1 || mode == 4;
}

namespace kelo {

bool transparencyGatePasses(miState* state, const PassShaderParameters& head,
                            const FrameBufferState& fbState) {
    if (readParameter(state, head.useSeeThroughFlag)) {
        return (fbState.flags & FBS_SEE_THROUGH) == 0;
    }
    const miScalar threshold = readParameter(state, head.transparencyThreshold);
    return transparencyLuminance(fbState.transparency) <= (1.0f - threshold) + VORN_EPS;
}

miColor readPassValue(miState* state, miUint frameBufferIndex) {
    miColor value{0.0f, 0.0f, 0.0f, 0.0f};
    if (frameBufferIndex != 0 && !mi_fb_get(state, frameBufferIndex, &value)) {
        value = miColor{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return value;
}

void writePassValue(miState* state, miUint frameBufferIndex, const miColor& value) {
    if (frameBufferIndex != 0) {
        mi_fb_put(state, frameBufferIndex, &value);
    }
}

void skipNonContributingObject(miState* state, const PassShaderParameters& head, FrameBufferState* fbState,
                               miUint frameBufferIndex) {
    if (readParameter(state, head.writeBlack)) {
        writePassValue(state, frameBufferIndex, BLACK);
        return;
    }
    if (fbState == nullptr || (fbState->flags & FBS_BEHIND_TRACED) != 0) {
        return;
    }
    // Afterwards the sample counts as traced behind, so no later pass shader
    // continues it again.
    if (continueForPasses(state, *fbState)) {
        fbState->flags |= FBS_BEHIND_TRACED;
    }
}

} // namespace kelo
