// The two disc samplers of soft shadows. Both spread the shadow rays of one
// light sample over a disc and trace them with the sampling scheme of
// keloSoftShadowSampling.h; they write the mean transmission (red, green,
// blue) to `shadow`, feed the per-record shadow accumulators and return true
// when light still passes. The state's ray is restored before they return.
#pragma once

#include "keloFrameBufferTypes.h"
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

} // namespace kelo
