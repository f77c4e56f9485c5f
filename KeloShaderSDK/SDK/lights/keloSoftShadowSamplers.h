// The samplers of soft shadows: two discs and the area light's square. Each spreads the shadow rays of one
// light sample over a disc and trace them with the sampling scheme of
// keloSoftShadowSampling.h; they write the mean transmission (red, green,
// blue) to `shadow`, feed the per-record shadow accumulators and return true
// when light still passes. The state's ray is restored before they return.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

namespace kelo {

// Rays from a disc of `radius` (at least 0.0001) around the light's origin,
// perpendicular to the light direction: point, spot and ambient lights.
bool traceSoftShadowDisc(miColor* shadow, const miColor* light, const miColor* shadowColour, miScalar radius,
                         miUint samples, miState* state, miUint count, FrameBufferRecord* records);

// Rays towards a disc that subtends the half-angle `angle` (degrees, above 0;
// wider than 89 counts as 89) from the shaded point, around the direction to
// the light: directional lights.
bool traceSoftShadowAngle(miColor* shadow, const miColor* light, const miColor* shadowColour, miScalar angle,
                          miUint samples, miState* state, miUint count, FrameBufferRecord* records);

// Rays from the whole square [-1, 1] x [-1, 1] of light space in its plane
// z = 0: the area light. The ray's colours come last, as the area light hands them.
bool traceSoftShadowRectangle(miColor* shadow, miUint samples, miState* state, miUint count,
                              FrameBufferRecord* records, const miColor* light, const miColor* shadowColour);

} // namespace kelo
