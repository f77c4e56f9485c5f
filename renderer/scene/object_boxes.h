// An object's surface as the renderer's boxes of triangles in its own space,
// for shaders that walk the surface (the scatter cache): a mesh as it is, a
// sphere tessellated; an unbounded plane has none. A moving object's boxes
// carry each vertex's motion vector over the shutter, in object space.
#pragma once

#include "object_geometry.h"
#include "scene_description.h"

#include <vector>

namespace vorn::scene {

// `shutterLength` is the part of the object's movement from time 0 to 1 that
// the shutter sees: 0 when motion is off or the object does not move.
std::vector<host::TriangleBox> objectBoxes(const ObjectSpec& object, double shutterLength);

} // namespace vorn::scene
