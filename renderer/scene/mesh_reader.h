// Triangle meshes of scene files, inline or from a mesh file next to the scene.
#pragma once

#include "json_node.h"
#include "shapes.h"

#include <string>

namespace vorn::scene {

// The mesh in object space; every index is checked against the positions.
// `directory` is where a mesh file's relative path starts.
geometry::Mesh readMesh(const JsonNode& node, const std::string& directory);

} // namespace vorn::scene
