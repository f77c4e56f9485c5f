// The camera of a scene: projection, resolution, clipping, its environment,
// and its frame buffers as passes in PassType order plus the non-material passes.
#pragma once

#include "json_node.h"
#include "scene_description.h"
#include "scene_names.h"

namespace vorn::scene {

CameraSpec readCamera(const JsonNode& node, const SceneNames& names);

} // namespace vorn::scene
