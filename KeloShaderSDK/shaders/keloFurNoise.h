// The fur material's own gradient noise: a permutation and gradient tables
// built from the renderer's generator seeded with 1 (so they come out the same
// at every build), shared by every fur instance.
#pragma once

#include "vorn/mi_state.h"

namespace kelo {

// Builds both tables under the state's global lock; the shader-level init runs
// it before any fur sample reads them.
void furNoiseInit(miState* state);

// Gradient noise, 0 at the lattice points.
miScalar furNoise(miScalar x, miScalar y, miScalar z);

} // namespace kelo
