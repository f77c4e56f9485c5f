// Child states of traced rays: a copy of the parent state in the buffer the
// parent's `child` names (or the render context's buffer for that depth), with
// its own child buffer for the next depth.
#pragma once

#include "host_api.h"
#include "vorn/mi_state.h"

#include <cstddef>

namespace vorn::host {

// Number of ancestors of a state (0 for an eye ray); a longer (or cyclic) chain
// than any render builds counts as that long.
size_t stateDepth(const miState* state);

// Null (reported) when the parent has neither a child buffer nor a render context. A parent
// without a child buffer is given the render context's.
VORN_HOST_API miState* prepareChildState(miState* parent, miInteger rayType);

} // namespace vorn::host
