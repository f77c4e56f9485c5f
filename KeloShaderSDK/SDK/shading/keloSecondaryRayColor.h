// Channel helpers of the secondary-ray terms, which work on r, g and b and
// leave alpha to the caller.
#pragma once

#include "vorn/mi_types.h"

#include <algorithm>

namespace kelo {

// Below this every colour channel counts as zero.
constexpr miScalar channelZero = 1e-5f;

inline bool rgbBelowZeroLimit(const miColor& c) {
    return c.r < channelZero && c.g < channelZero && c.b < channelZero;
}

inline miScalar rgbMax(const miColor& c) {
    return std::max({c.r, c.g, c.b});
}

inline void scaleRgb(miColor& c, const miColor& by) {
    c.r *= by.r;
    c.g *= by.g;
    c.b *= by.b;
}

inline void scaleRgb(miColor& c, miScalar by) {
    c.r *= by;
    c.g *= by;
    c.b *= by;
}

inline void addRgb(miColor& c, const miColor& x) {
    c.r += x.r;
    c.g += x.g;
    c.b += x.b;
}

// Channel k (0 red, 1 green, 2 blue).
inline miScalar& rgbChannel(miColor& c, int k) {
    return k == 0 ? c.r : k == 1 ? c.g : c.b;
}

} // namespace kelo
