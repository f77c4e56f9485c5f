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

// The error bound of `origin + direction * t` evaluated in double precision:
// the sum, the product and the rounding of t itself.
inline Vec3 rayPointError(Vec3 origin, Vec3 direction, double t) {
    return (absolute(origin) + absolute(direction * t)) * roundingBound(5);
}

// How far off the surface of normal `normal` a ray leaving `point`, whose
// error per axis is `error`, starts: far enough that its origin, also once
// rounded to single precision, lies on the side it leaves to.
inline double offsetDistance(Vec3 point, Vec3 error, Vec3 normal) {
    return dot(absolute(normal), error + absolute(point) * (2 * singleRounding));
}

// `point` moved `distance` along the normal to the side `direction` points to.
inline Vec3 offsetOrigin(Vec3 point, Vec3 normal, double distance, Vec3 direction) {
    return point + normal * (dot(direction, normal) < 0 ? -distance : distance);
}

} // namespace vorn::geometry
