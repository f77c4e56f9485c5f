// Ramp parameter arrays in the block lists of the shaders that declare them.
#pragma once

#include "kelo/keloRamp.h"

// Ramp parameter arrays in block lists: ARRAY(ctx, rampFloat, name, meaning).
namespace kelo::declared {
using rampFloat = RampFloatEntry;
using rampColor = RampColorEntry;
} // namespace kelo::declared
#define KELO_DECLARED_TYPE_rampFloat "struct { scalar position; scalar value; integer interpolation }"
#define KELO_DECLARED_TYPE_rampColor "struct { scalar position; color color; integer interpolation }"
