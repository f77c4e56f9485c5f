// The textures of a scene: a name and an image file (any format the texture
// system reads: PNG, OpenEXR, TIFF, JPEG...) whose path starts at the scene
// file's directory. Only the file's header is read here.
#pragma once

#include "json_node.h"
#include "scene_description.h"

#include <string>

namespace vorn::scene {

TextureSpec readTexture(const JsonNode& node, const std::string& directory);

} // namespace vorn::scene
