// The transfer of pass values between trace depths (tracePassInit and
// tracePassAdd), and which records take them.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

// Whether record k takes values at the state's reflection and refraction levels
// and the pass mask (null: every pass) contains k.
bool isPassActiveAtDepth(miUint k, const char* passMask, miState* state, const FrameBufferRecord* records);
