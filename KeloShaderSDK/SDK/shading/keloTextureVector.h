// A texture vector of the state's texture list, checked: an index outside the
// list (or a state without one) has none.
#pragma once

#include "vorn/mi_state.h"

#include <optional>

namespace kelo {

inline std::optional<miVector> textureVector(const miState* state, miInteger index) {
    if (state == nullptr || state->texList == nullptr || index < 0 || index >= state->textureCount) {
        return std::nullopt;
    }
    return state->texList[index];
}

// The first texture vector, or the zero vector.
inline miVector firstTextureVector(const miState* state) {
    return textureVector(state, 0).value_or(miVector{0.0f, 0.0f, 0.0f});
}

} // namespace kelo
