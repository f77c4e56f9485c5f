// The texture filter footprint that texture shaders read from VornBaseState:
// textureFootprint (du, dv, 0) in texture space and pixelFootprint
// (size, size, 0) in world space.
#pragma once

#include "vorn/mi_state.h"

// For rays straight from the eye: the pixel projected onto the tangent plane,
// expressed in the surface's (u, v) coordinates.
void computeEyeRayFilterFootprint(miState* state);
// For rays that descend from a reflection or refraction: the ray's length and
// the hit triangle's texture-coordinate density.
void computeSecondaryRayFilterFootprint(miState* state);
