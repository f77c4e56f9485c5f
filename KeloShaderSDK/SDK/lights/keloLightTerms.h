// Terms the light shaders share: the shaded point in light space, the
// azimuth-elevation texture coordinate, distance decay, the scaled light colour
// and the LightData fields that describe the light to the material.
#pragma once

#include "kelo/keloVornBaseState.h"
#include "vorn/mi_state.h"

namespace kelo {

constexpr miScalar lightPi = 3.1415927f;
constexpr miScalar lightTwoPi = 6.2831855f;
// Below this a coordinate or length counts as 0 (VORN_EPS).
constexpr miScalar lightNearZero = 1e-5f;

// The internal-space point in the light's space.
miVector lightSpacePoint(miState* state, const miVector& point);

// u: the azimuth about the light-space y axis from +z, v: the elevation over
// the x-z plane, both in [0, 1]; w = z.
miVector azimuthTextureCoordinate(const miVector& p);

// The intensity divided by the distance once per decay order (1 linear,
// 2 quadratic, 3 cubic; other rates do not decay), only beyond distance 1.
miScalar decayedIntensity(miScalar intensity, miInteger decayRate, miScalar distance);

// The colour with red, green and blue scaled by the intensity factor.
miColor scaledColour(const miColor& colour, miScalar factor);

// The light's LightData fields besides the shadow.
void describeLight(LightData& light, bool ambient, miInteger emitDiffuse, miInteger emitSpecular,
                   AreaLightData* area = nullptr);

} // namespace kelo
