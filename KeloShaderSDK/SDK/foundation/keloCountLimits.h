// The largest ray and sample counts a parameter block may ask for. A count is
// outside input, so each shader clamps it to these before it loops over it,
// whatever its renderer allows: no parameter value makes a shader's work
// unbounded.
#pragma once

#include "vorn/mi_types.h"

#include <algorithm>

namespace kelo {

constexpr miInteger mostBlurRays = 1024;       // reflectionRays, refractionRays (blurred rays)
constexpr miInteger mostShadowRays = 1024;     // a light's soft-shadow rays
constexpr miInteger mostOcclusionRays = 1024;  // the occlusion pass's rayCount
constexpr miInteger mostScatterDensity = 1024; // scatter points per disc of the scatter radius
constexpr miInteger mostOceanBands = 100;      // the ocean's wave bands (bandCount)
// A volume primitive's march steps (steps). Each step of a lit march sends
// shadow rays that march the volumes again, so those marches take fewer.
constexpr miInteger mostMarchSteps = 1024;
constexpr miInteger mostShadowMarchSteps = 32;

constexpr miInteger boundedCount(miInteger requested, miInteger most) {
    return std::min(requested, most);
}

} // namespace kelo
