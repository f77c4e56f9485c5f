// What scene items carry on their user-data chains: blocks of words under a
// four-character magic.
#pragma once

#include "json_node.h"
#include "scene_description.h"

#include <optional>
#include <string>
#include <vector>

namespace vorn::scene {

// Blocks [{"magic": "Vorn", "words": [...]}, ...]; none for a missing key.
std::vector<UserDataBlock> readUserData(const std::optional<JsonNode>& node);

} // namespace vorn::scene
