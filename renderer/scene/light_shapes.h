// The shapes of visible lights as the ray tracer sees them: a ray other than
// a shadow ray that hits one sees the light itself.
#pragma once

#include "traced_scene.h"

namespace vorn::scene {

// Adds the light's rectangle, disc, sphere or cylinder, placed by its
// instance, as a shape of the scene standing for the light instance.
void addVisibleLightShape(host::TracedScene& scene, miTag lightInstance, const miLight& light,
                          const miInstance& instance);

} // namespace vorn::scene
