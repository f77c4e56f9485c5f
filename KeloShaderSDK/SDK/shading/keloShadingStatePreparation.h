// What the shading engines make sure of before a surface shader runs: the state
// has a texture-coordinate list, and VornBaseState holds the texture filter
// footprint for this ray.
#pragma once

#include "vorn/mi_state.h"

// Shader-state record that stands in for a missing texture list: one zero
// texture vector.
inline constexpr const char TEXTURE_LIST_KEY[] = "keloTexList";

// Gives the state a texture list when it has none, then computes the footprint:
// constant by the filter mode, a cheap distance estimate for rays of low
// importance, else the eye-ray footprint or (unless `eyeOnly`) the
// secondary-ray footprint for rays below a reflection or refraction.
void prepareShadingState(miState* state, bool eyeOnly);
