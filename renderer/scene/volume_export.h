// The database records of the scene's volume primitives. Each volume becomes a
// primitive instance (its item the primitive's shader, its parameter block the
// pass mask's string tag) and a leaf instance that carries the placement,
// material and visibility, with the primitive instance in its tag list. The
// leaf instances are linked in scene order.
#pragma once

#include "database.h"
#include "scene_description.h"

#include <map>
#include <string>
#include <vector>

namespace vorn::scene {

struct VolumeInstances {
    miTag primitive = 0; // named by the engine's list of primitive instances
    miTag leaf = 0;
};

// The records of every volume; the primitive instances' items are set once their shaders exist.
std::vector<VolumeInstances> createVolumeInstances(host::Database& database,
                                                   const std::vector<VolumeSpec>& volumes,
                                                   const std::map<std::string, miTag>& materials);

} // namespace vorn::scene
