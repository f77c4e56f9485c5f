// Conversions between the renderer's single-precision vectors and the
// double-precision vectors of the intersection code.
#pragma once

#include "vec3.h"
#include "vorn/mi_types.h"

namespace vorn::host {

inline geometry::Vec3 toVec3(const miVector& v) {
    return {v.x, v.y, v.z};
}

inline miVector toMiVector(const geometry::Vec3& v) {
    return {static_cast<miScalar>(v.x), static_cast<miScalar>(v.y), static_cast<miScalar>(v.z)};
}

} // namespace vorn::host
