// The names by which scene files give a pass type, in PassType order.
#pragma once

#include "json_node.h"
#include "scene_description.h"

#include <string>

namespace vorn::scene {

// "diffuse" for PASS_DIFFUSE and so on; PASS_TYPE_COUNT names in all.
const char* passTypeName(miInteger passType);

// The pass type of a frame-buffer entry: "pass" by name, or "passType" by number; exactly one.
miInteger readPassType(const JsonNode& pass);

} // namespace vorn::scene
