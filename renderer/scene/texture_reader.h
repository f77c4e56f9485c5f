// The textures of a scene: a name and an image file (PNG or OpenEXR) whose
// path starts at the scene file's directory.
#pragma once

#include "json_node.h"
#include "scene_description.h"

#include <string>

namespace vorn::scene {

TextureSpec readTexture(const JsonNode& node, const std::string& directory);

} // namespace vorn::scene
