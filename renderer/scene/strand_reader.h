// Hair strands of a scene object: polylines with one width for all, each with
// the same number of texture vectors of its own.
#pragma once

#include "json_node.h"
#include "strands.h"

#include <string>

namespace vorn::scene {

// {"width": w, "strands": [{"points": [V, ...], "textures": [V, ...]}, ...]},
// or {"file": "relative/path.json"} naming a file that holds such an object.
// Points in object space.
geometry::Strands readStrands(const JsonNode& node, const std::string& directory);

} // namespace vorn::scene
