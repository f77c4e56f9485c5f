// An object's shape placed in world (internal) space for the tracer.
#pragma once

#include "scene_description.h"
#include "traced_scene.h"

namespace vorn::scene {

// Spheres take the mean scale of the transform; normals the inverse transpose.
void addShape(host::TracedScene& traced, const ObjectSpec& object, const host::TracedObject& record);

} // namespace vorn::scene
