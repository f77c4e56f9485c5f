/*
 * Places points and normals with row-vector matrices, multiplying in single precision.
 */
#include "placement.h"

namespace vorn::geometry {

Vec3 Placement::point(const Vec3& p) const {
    const float* m = toWorld;
    const auto px = static_cast<float>(p.x);
    const auto py = static_cast<float>(p.y);
    const auto pz = static_cast<float>(p.z);
    const float x = px * m[0] + py * m[4] + pz * m[8] + m[12];
    const float y = px * m[1] + py * m[5] + pz * m[9] + m[13];
    const float z = px * m[2] + py * m[6] + pz * m[10] + m[14];
    const float w = px * m[3] + py * m[7] + pz * m[11] + m[15];
    // Only a projective matrix needs the divide; an affine one gives w = 1, and w = 0 has no
    // quotient.
    if (w != 0.0f && w != 1.0f) {
        return {x / w, y / w, z / w};
    }
    return {x, y, z};
}

Vec3 Placement::normal(const Vec3& n) const {
    // Reading the inverse's rows where point reads columns applies its transpose, which keeps
    // normals perpendicular under uneven scaling.
    const float* m = toObject;
    const auto nx = static_cast<float>(n.x);
    const auto ny = static_cast<float>(n.y);
    const auto nz = static_cast<float>(n.z);
    return normalize(Vec3{nx * m[0] + ny * m[1] + nz * m[2], nx * m[4] + ny * m[5] + nz * m[6],
                          nx * m[8] + ny * m[9] + nz * m[10]});
}

} // namespace vorn::geometry
