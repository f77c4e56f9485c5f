// Casting a ray into the loaded scene and shading what it finds: the hit's
// material on the state that the hit filled, or the environment on a miss.
#pragma once

#include "ray.h"
#include "render_thread.h"
#include "vorn/mi_state.h"

namespace vorn::host {

// Fills `state` (at its depth of the ray tree) from the nearest hit of the ray
// among the shapes visible to the class, then runs the material or the environment.
miBoolean shadeRay(RenderThread& thread, miState& state, const geometry::Ray& ray, RayClass rayClass,
                   miColor* result);

// The state's environment shader, else the camera's; black and false without one.
miBoolean callEnvironment(miColor* result, miState* state);

} // namespace vorn::host
