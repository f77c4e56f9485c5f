// A highlight as the ray type sees it: eye rays take it whole, every other ray
// times the material's factor, and a non-positive factor removes it there.
#pragma once

#include "vorn/mi_state.h"

#include <cmath>

namespace kelo {

// A NaN, infinite or non-positive highlight gives none.
inline miScalar highlightForRay(miScalar s, miScalar nonEyeFactor, const miState* state) {
    if (!std::isfinite(s) || !(s > 0.0f)) {
        return 0.0f;
    }
    if (state == nullptr || state->type == miRAY_EYE) {
        return s;
    }
    return nonEyeFactor > 0.0f ? s * nonEyeFactor : 0.0f;
}

} // namespace kelo
