// An object's surface as the renderer's boxes of triangles in its own space,
// for shaders that walk the surface (the scatter cache): a mesh as it is, a
// sphere tessellated; an unbounded plane has none.
#pragma once

#include "object_geometry.h"
#include "scene_description.h"

#include <vector>

namespace vorn::scene {

std::vector<host::TriangleBox> objectBoxes(const ObjectSpec& object);

} // namespace vorn::scene
