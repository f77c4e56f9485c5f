// Shader instances of a scene. Each names a declared export of the loaded
// shader libraries; its parameters are checked against the declaration
// (names, types, the items that tag parameters name, connections). The
// instances come back in an order that creates every instance another one
// connects to or names before that one.
#pragma once

#include "json_node.h"
#include "scene_description.h"
#include "scene_names.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::scene {

// Whether a loaded shader library exports the shader.
using ExportCheck = std::function<bool(const std::string& exportName)>;

std::vector<ShaderSpec> readShaders(const std::optional<JsonNode>& node, const SceneNames& names,
                                    const ExportCheck& exports);

// The base library's state shader with the scene's settings over its defaults.
ShaderSpec readBaseSettings(const std::optional<JsonNode>& node, const ExportCheck& exports);

} // namespace vorn::scene
