// The pass mask of a material, light, object or volume: which of the camera's
// frame buffers it contributes to. Pass p is bit (p mod 4) of the hex digit at
// position p / 4, counted along the camera's frameBuffers list.
#pragma once

#include "json_node.h"

#include <string>
#include <vector>

namespace vorn::scene {

// The mask of the item at `node`, as the hex string the library reads: from "passes", a list of
// frame-buffer names (each of `frameBuffers`), or from "passMask", the hex digits themselves.
// "" (every pass) when the item has neither.
std::string readPassMask(const JsonNode& node, const std::vector<std::string>& frameBuffers);

} // namespace vorn::scene
