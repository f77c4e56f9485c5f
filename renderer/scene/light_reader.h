// The lights of a scene: the light shader instance, the kind, the transform,
// an area shape with its sample count, the pass mask and the user data.
#pragma once

#include "json_node.h"
#include "scene_description.h"
#include "scene_names.h"

namespace vorn::scene {

LightSpec readLight(const JsonNode& node, const SceneNames& names);

} // namespace vorn::scene
