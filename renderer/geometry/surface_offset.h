// Rounding bounds of hit points, and the origin of a ray that leaves a hit:
// pushed off the surface by the most the rounding can have moved the point
// along the normal, so that the ray cannot meet the surface it leaves there.
#pragma once

#include "vec3.h"

#include <limits>

namespace vorn::geometry {

// A bound of the relative rounding error of `operations` chained double operations.
constexpr double roundingBound(int operations) {
    constexpr double unit = std::numeric_limits<double>::epsilon() * 0.5;
    return operations * unit / (1 - operations * unit);
}

// The relative rounding of a double to single precision, as Embree holds
// triangle corners and ray origins.
inline constexpr double singleRounding = std::numeric_limits<float>::epsilon() * 0.5;

inline Vec3 absolute(Vec3 a) {
    return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)};
}

// The error bound of `origin + direction * t` evaluated in double precision.
Vec3 rayPointError(Vec3 origin, Vec3 direction, double t);

// `point`, whose error per axis is `error`, moved off the surface of normal
// `normal` to the side `direction` points to, far enough that the origin,
// also once rounded to single precision, lies on that side.
Vec3 offsetOrigin(Vec3 point, Vec3 error, Vec3 normal, Vec3 direction);

} // namespace vorn::geometry
