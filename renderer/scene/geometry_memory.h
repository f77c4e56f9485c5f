// The memory a scene's geometry will take, estimated from the scene file
// before any shape is made: a grid's vertices and triangles, a sphere's
// tessellation for the shaders that walk surfaces, a mesh's or strands' points,
// each held by the scene, the renderer's boxes and the tracer. A scene whose
// geometry does not fit the machine is refused with the figure.
#pragma once

#include "json_node.h"

#include <optional>

namespace vorn::scene {

// Throws a SceneError at /objects when the objects need more than `available` bytes.
void checkGeometryMemory(const std::optional<JsonNode>& objects, double available);

} // namespace vorn::scene
