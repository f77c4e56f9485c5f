// The volume a ray travels through: the camera's volume shader for eye rays,
// handed on to every ray that follows them (a ray through a surface takes the
// volume the surface's material sets as its refraction volume). It runs after
// the ray's material or environment, and after the light shader on light rays,
// changing the colour they return.
#pragma once

#include "vorn/mi_state.h"

namespace vorn::host {

// Runs the ray's volume shader on the state, if it has one; true when it ran
// and succeeded. The hit the state describes (instance, material, primitive)
// is kept as the ray found it.
bool runRayVolume(miState& state, miColor* result);

} // namespace vorn::host
