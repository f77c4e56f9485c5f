/*
 * Each function hands its arguments unchanged to the toolkit function it is named after. The
 * header has to come before the definitions, because its declarations carry the export, and the
 * signatures must match it.
 */
#include "internal_toolkit_probe.h"
#include "frameBuffers/keloTracePass.h"

#include "kelo/keloVornState.h"
#include "shading/keloFilterFootprint.h"
#include "shading/keloShadingStatePreparation.h"

void probePrepareShadingState(miState* state, bool eyeOnly) {
    prepareShadingState(state, eyeOnly);
}

void probeComputeEyeRayFilterFootprint(miState* state) {
    computeEyeRayFilterFootprint(state);
}

void probeComputeSecondaryRayFilterFootprint(miState* state) {
    computeSecondaryRayFilterFootprint(state);
}

bool probeIsPassActiveAtDepth(miUint k, const char* passMask, miState* state,
                              const FrameBufferRecord* records) {
    return isPassActiveAtDepth(k, passMask, state, records);
}
