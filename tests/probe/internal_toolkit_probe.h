// The library's internal toolkit functions, exported from the probe shaders
// under probe names so that their suites can call them through the host:
// PROBE_EXPORT(probePrepareShadingState)(state(), false).
#pragma once

#include "foundation/keloExport.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

KELO_C_EXPORT void probePrepareShadingState(miState* state, bool eyeOnly);
KELO_C_EXPORT void probeComputeEyeRayFilterFootprint(miState* state);
KELO_C_EXPORT void probeComputeSecondaryRayFilterFootprint(miState* state);
KELO_C_EXPORT bool probeIsPassActiveAtDepth(miUint k, const char* passMask, miState* state,
                                            const FrameBufferRecord* records);
