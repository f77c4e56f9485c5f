// The volume primitives of a scene (the "volumes" list).
#pragma once

#include "json_node.h"
#include "scene_description.h"
#include "scene_names.h"

#include <optional>
#include <vector>

namespace vorn::scene {

// `shaders` are the scene's shader instances: a primitive's shader is created
// before the others, so it may not name or connect to any of them.
std::vector<VolumeSpec> readVolumes(const std::optional<JsonNode>& node, const SceneNames& names,
                                    const std::vector<ShaderSpec>& shaders);

} // namespace vorn::scene
