// The memory a scene's image takes: every layer (the eye rays' colours and
// each renderer frame buffer) holds RGBA floats for every pixel, and the
// output holds a copy of each while it writes the files. A scene whose image
// does not fit the machine is refused before anything is rendered.
#pragma once

#include "scene_description.h"

#include <cstddef>

namespace vorn::scene {

// Bytes of memory the machine has available now.
double availableMemory();

// Throws a SceneError at the camera's resolution when the image needs more than `available` bytes.
void checkImageMemory(const SceneDescription& scene, double available);

} // namespace vorn::scene
