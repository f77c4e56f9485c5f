// The loaded scene's answer to mi_compute_avg_radiance: no radiance is cached,
// so the average is gathered at the point. Its alpha is the share of a
// hemisphere of rays around the shading normal that meets an occluder; its
// colour is the environment along the mean open direction, times the open
// share.
#pragma once

#include "traced_scene.h"
#include "vorn/mi_state.h"

namespace vorn::host {

// `options`, when given and its size word is positive, is the irradiance
// options record whose word 1 is the ray count; otherwise the render options'
// final-gather rays.
miColor sceneAverageRadiance(const TracedScene& scene, miState& state, const void* options);

} // namespace vorn::host
