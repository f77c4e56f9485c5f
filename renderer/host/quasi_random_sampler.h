// mi_sample: deterministic quasi-random numbers in [0, 1)^dimension (a Halton
// sequence per prime base), indexed by the caller's instance counter and
// offset by the state's sample number; an eye sample's numbers are shifted by
// offsets of that sample's own, so that no two pixels draw the same points.
#pragma once

#include "host_api.h"
#include "vorn/mi_state.h"

namespace vorn::host {

inline constexpr miUint maxSampleDimension = 32;

// Writes `dimension` numbers and advances the counter; false once the counter
// has reached `*count` (a null count never ends), and for bad arguments.
VORN_HOST_API bool quasiRandomSample(double* samples, miInteger* instance, const miState* state,
                                     miUint dimension, const miUint* count);

} // namespace vorn::host
