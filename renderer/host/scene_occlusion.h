// The loaded scene's answer to mi_ambient_occlusion: the share of a
// cosine-weighted hemisphere of rays around the options' normal that meets an
// object visible to shadow rays, and the mean of the open directions.
#pragma once

#include "traced_scene.h"
#include "vorn/mi_state.h"

namespace vorn::host {

// Rays start at the state's point; without a positive maximum distance in the
// options they are unbounded. The same sample gives the same answer.
miScalar sceneOcclusion(const TracedScene& scene, const miState& state,
                        const miAmbientOcclusionOptions& options, miVector* openDirection);

} // namespace vorn::host
