// Transforms of scene files: an explicit matrix, a look-at frame, or scale,
// rotation and translation applied in that order (row vectors, p * M).
#pragma once

#include "json_node.h"
#include "vorn/mi_types.h"

#include <optional>

namespace vorn::scene {

struct Transform {
    miMatrix toWorld;  // object to world (internal) space
    miMatrix toObject; // its inverse
};

// The identity for a missing transform; fails for a matrix that cannot be inverted.
Transform readTransform(const std::optional<JsonNode>& node);

} // namespace vorn::scene
