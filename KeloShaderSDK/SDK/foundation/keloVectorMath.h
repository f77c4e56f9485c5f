// Vector arithmetic of the shading helpers, beside the colour and vector
// operators of keloColorMath.h.
#pragma once

#include "foundation/keloColorMath.h"

#include <cmath>

namespace kelo {

inline miVector operator-(const miVector& u, const miVector& v) {
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}

inline miVector operator-(const miVector& v) {
    return {-v.x, -v.y, -v.z};
}

inline miScalar dot(const miVector& u, const miVector& v) {
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

inline miVector cross(const miVector& u, const miVector& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

inline miScalar length(const miVector& v) {
    return std::sqrt(dot(v, v));
}

// The unit vector along v; the zero vector stays zero.
inline miVector normalised(const miVector& v) {
    const miScalar size = length(v);
    return size > 0.0f ? v * (1.0f / size) : v;
}

} // namespace kelo
