#include "internal_toolkit_probe.h"

#include "keloFilterFootprint.h"
#include "keloShadingStatePreparation.h"
#include "keloVornState.h"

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
