// The colour of the environment along a direction, for a secondary ray that
// is not traced: the renderer's environment while the depth limits allow, else
// the state's environment shader called directly.
#pragma once

#include "vorn/mi_state.h"

namespace kelo {

enum class SecondaryRay { reflection, refraction };

miColor environmentColor(miState* state, const miVector& direction, SecondaryRay kind);

} // namespace kelo
