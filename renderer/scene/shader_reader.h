// Shader instances of a scene. Each names a declared export of the loaded
// shader libraries; its parameters are checked against the declaration
// (names, types, the items that tag parameters name, connections). The
// instances come back in an order that creates every instance another one
// connects to or names before that one.
#pragma once

#include "json_node.h"
#include "scene_description.h"
#include "scene_names.h"
#include "shader_declarations.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::scene {

// The declaration of the shader by the loaded library that exports it, or null.
using DeclarationLookup = std::function<const host::ShaderDeclaration*(const std::string& exportName)>;

std::vector<ShaderSpec> readShaders(const std::optional<JsonNode>& node, const SceneNames& names,
                                    const DeclarationLookup& declarations);

// The base library's state shader with the scene's settings over its defaults.
ShaderSpec readBaseSettings(const std::optional<JsonNode>& node, const DeclarationLookup& declarations);

} // namespace vorn::scene
