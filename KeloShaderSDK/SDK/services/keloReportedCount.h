// Counts from parameter blocks clamped to the limits of keloCountLimits.h, with
// a word: the first clamp of each shader instance and parameter is a warning
// that names the parameter, its value and the most.
#pragma once

#include "foundation/keloCountLimits.h"
#include "vorn/mi_state.h"

namespace kelo {

// A parameter whose count is clamped, and its most. Each is one object, so
// that its address names it.
struct CountLimit {
    const char* parameter;
    miInteger most;
};

inline constexpr CountLimit reflectionRaysLimit{"reflectionRays", mostBlurRays};
inline constexpr CountLimit refractionRaysLimit{"refractionRays", mostBlurRays};
inline constexpr CountLimit shadowRaysLimit{"shadowRays", mostShadowRays};
inline constexpr CountLimit occlusionRaysLimit{"rayCount", mostOcclusionRays};
inline constexpr CountLimit scatterDensityLimit{"scatterDensity", mostScatterDensity};

// The count the parameter of the running shader instance asks for, clamped to its most.
miInteger reportedBoundedCount(const miState* state, const CountLimit& limit, miInteger requested);

} // namespace kelo
