// The memory a scene's geometry will take, estimated before the renderer's
// shapes are made: a grid's vertices and triangles, a sphere's tessellation
// for the shaders that walk surfaces, a mesh's or strands' points and a
// volume's records, each held by the scene, the renderer's boxes and the
// tracer. A scene whose geometry does not fit the machine is refused with the
// figure: first from the scene file alone, before any shape is read, then from
// the objects as read, which counts the meshes of mesh files. A mesh that
// stays still is held once however many objects show it (they instance it); a
// moving or displaced one is held by each object.
#pragma once

#include "json_node.h"
#include "scene_description.h"

#include <optional>
#include <vector>

namespace vorn::scene {

// Throws a SceneError at /objects when the objects need more than `available` bytes.
void checkGeometryMemory(const std::optional<JsonNode>& objects, double available);

// The same for the scene's objects and volumes as read.
void checkGeometryMemory(const SceneDescription& scene, double available);

} // namespace vorn::scene
