// Mesh files read as a stream of JSON events straight into the mesh's arrays:
// no document of the whole file is held, and the path of an element at fault
// is made only when the fault is told. The file's faults are those of an
// inline mesh, at the same paths.
#pragma once

#include "json_node.h"
#include "shapes.h"

#include <string>

namespace vorn::scene {

// The mesh of the file `file` names (relative to `directory`); a fault is
// thrown at `file`, with the path inside the file.
geometry::Mesh readMeshFile(const JsonNode& file, const std::string& directory);

} // namespace vorn::scene
