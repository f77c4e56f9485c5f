// Triangle meshes of scene files, inline or from a mesh file next to the scene.
#pragma once

#include "json_node.h"
#include "shapes.h"

#include <string>

namespace vorn::scene {

// The mesh in object space; every index is checked against the positions.
// `directory` is where a mesh file's relative path starts.
geometry::Mesh readMesh(const JsonNode& node, const std::string& directory);

// A flat grid in the object's x-z plane, centred on the origin and facing +y:
// {"size": [x, z], "divisions": [nx, nz]}, texture coordinates 0 to 1 across it.
geometry::Mesh readGrid(const JsonNode& node);

} // namespace vorn::scene
