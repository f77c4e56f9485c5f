// Checked values shared by the readers of lights and objects.
#pragma once

#include "json_node.h"

namespace vorn::scene {

// A length or radius: positive and finite.
miScalar positiveLength(const JsonNode& node);
// A non-zero vector.
miVector direction(const JsonNode& node);

} // namespace vorn::scene
