// An object's shape placed in world (internal) space for the tracer.
#pragma once

#include "scene_description.h"
#include "traced_scene.h"

namespace vorn::scene {

// Spheres take the mean scale of the transform; normals the inverse transpose.
// An object whose record has a movement is added in its poses at times 0 and
// 1, under its transform and its motion transform. An `instanced` mesh is
// added in object space with its placement, shared with the other objects of it.
void addShape(host::TracedScene& traced, const ObjectSpec& object, bool instanced,
              const host::TracedObject& record);

} // namespace vorn::scene
