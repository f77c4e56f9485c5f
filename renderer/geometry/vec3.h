// Double-precision vector maths for intersection.
#pragma once

#include <cmath>

namespace vorn::geometry {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator-(Vec3 a) {
    return {-a.x, -a.y, -a.z};
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
// A vector of length 0 comes back unchanged instead of being divided by zero, so the result isn't
// always of unit length. For example, (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
inline Vec3 normalize(Vec3 a) {
    const double l = length(a);
    return l > 0 ? a * (1.0 / l) : a;
}
// fmin, like fmax below, returns the other operand when one is NaN, so a NaN in one input does not
// spread.
inline Vec3 minimum(Vec3 a, Vec3 b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
}
inline Vec3 maximum(Vec3 a, Vec3 b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
}
inline double component(Vec3 a, int axis) {
    return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
}
// Two unit vectors across the axis, at right angles to it and to each other.
inline void basisAcross(Vec3 axis, Vec3& e1, Vec3& e2) {
    // The helper must not be parallel to the axis, or the cross product is zero. The 0.9 limit
    // presumes a unit axis: (1, 0, 0) takes the y helper, giving e1 = (0, 0, 1) and e2 = (0, -1,
    // 0).
    const Vec3 helper = std::fabs(axis.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    e1 = normalize(cross(axis, helper));
    e2 = cross(normalize(axis), e1);
}

} // namespace vorn::geometry
