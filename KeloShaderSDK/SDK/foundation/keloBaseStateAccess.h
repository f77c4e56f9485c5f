// Fetching the base library's per-state record ("vornbase").
#pragma once

#include "kelo/keloConstants.h"
#include "kelo/keloVornBaseState.h"
#include "vorn/mi_shader_api.h"

namespace kelo {

// The state's VornBaseState, or null when the base library has stored none (or
// one too small to hold the fields this library uses).
inline VornBaseState* fetchVornBaseState(miState* state) {
    if (state == nullptr) {
        return nullptr;
    }
    miInteger size = 0;
    void* record = mi_shaderstate_get(state, VORN_BASE_STATE_KEY, &size);
    return record != nullptr && size >= static_cast<miInteger>(sizeof(VornBaseState))
               ? static_cast<VornBaseState*>(record)
               : nullptr;
}

} // namespace kelo
