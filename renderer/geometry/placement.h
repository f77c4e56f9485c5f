// Where an instanced shape lies: its object-to-world matrix and the inverse,
// as the renderer's single-precision matrices (row vectors, the translation in
// the last row). Points and normals are placed in single precision, as the
// scene's own transforms place them, so that a triangle of an instanced mesh
// lies exactly where the same triangle copied into world space would.
#pragma once

#include "vec3.h"

namespace vorn::geometry {

struct Placement {
    float toWorld[16];
    float toObject[16];

    Vec3 point(const Vec3& p) const;
    // The normal placed by the inverse's transpose, of unit length.
    Vec3 normal(const Vec3& n) const;
};

} // namespace vorn::geometry
