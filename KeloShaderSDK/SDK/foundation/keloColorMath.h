// Colour and vector arithmetic of the framework. Colour operations cover all
// four channels, vector operations the three components.
#pragma once

#include "vorn/mi_types.h"

namespace kelo {

// Small inline helpers for colours and vectors that work channel by channel and never limit their
// results, so values may leave the range 0 to 1. The three weights add up to 1, so a grey keeps
// its level as its luminance.
constexpr miScalar luminanceRed = 0.3f;
constexpr miScalar luminanceGreen = 0.59f;
constexpr miScalar luminanceBlue = 0.11f;

inline miScalar luminance(const miColor& c) {
    return luminanceRed * c.r + luminanceGreen * c.g + luminanceBlue * c.b;
}

// A NaN x fails both comparisons and is returned as it is.
template <typename T> T clamp(T x, T lo, T hi) {
    if (lo > x) {
        return lo;
    }
    return hi < x ? hi : x;
}

// A NaN in either argument yields b, so the order of the arguments matters.
template <typename T> T max(T a, T b) {
    return a > b ? a : b;
}

// Alpha is scaled too: 0.5 times opaque white has alpha 0.5.
inline miColor operator*(miScalar s, const miColor& c) {
    return {s * c.r, s * c.g, s * c.b, s * c.a};
}
inline miColor operator*(const miColor& c, miScalar s) {
    return s * c;
}
inline miColor operator*(const miColor& x, const miColor& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
inline miColor operator-(const miColor& x, const miColor& y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
inline miColor operator+(const miColor& x, const miColor& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}

inline miVector operator*(const miVector& u, const miVector& v) {
    return {u.x * v.x, u.y * v.y, u.z * v.z};
}
inline miVector operator*(const miVector& v, miScalar s) {
    return {v.x * s, v.y * s, v.z * s};
}
inline miVector operator+(const miVector& u, const miVector& v) {
    return {u.x + v.x, u.y + v.y, u.z + v.z};
}

} // namespace kelo
