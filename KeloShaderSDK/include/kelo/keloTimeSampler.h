// Motion-blur time samples across the shutter interval. The caller sets the
// state's starting time, then calls tmsampler_next until tmsampler_isDone.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_state.h"

#include <cstddef>

struct TmSampler {
    miUint index;  // samples taken so far
    miUint count;  // samples to take, at least 1
    miScalar step; // time added per sample; 0 with a single sample
};

static_assert(sizeof(TmSampler) == 12 && offsetof(TmSampler, count) == 4 && offsetof(TmSampler, step) == 8,
              "TmSampler layout");

// One sample unless `enable` is set, the rendering mode is the plain one, the
// shutter is open, the scene has no motion steps and the temporal contrast is
// positive; then 1/contrast samples (1 to 100) over the shutter interval.
KELO_C_EXPORT void tmsampler_init(TmSampler* sampler, miState* state, bool enable);
KELO_C_EXPORT bool tmsampler_isDone(const TmSampler* sampler);
// Advances the state's time by one step, wrapping past the shutter back into
// the interval.
KELO_C_EXPORT void tmsampler_next(TmSampler* sampler, miState* state);
