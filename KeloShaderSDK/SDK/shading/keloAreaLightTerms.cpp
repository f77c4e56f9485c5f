/*
 * Computes lighting terms of a four-cornered area light for a point P. The diffuse term walks the
 * quad's edges and sums each edge's angle, weighted by how its plane faces the normal. The
 * specular helper picks one direction for the highlight: the mirror direction if that ray hits the
 * light, otherwise the closest of four edge candidates. Both take the corners in order around the
 * outline, while the hit test works in the light instance's own space.
 */
#include "kelo/keloAreaLightTerms.h"

#include "foundation/keloVectorMath.h"
#include "vorn/mi_shader_api.h"

#include <cmath>

using kelo::operator+;
using kelo::operator-;
using kelo::operator*;

namespace {

constexpr int cornerCount = 4;
// Weight of each edge's angle in the form-factor sum.
constexpr miScalar edgeWeight = 5.0f;
constexpr miScalar parallelThreshold = 1e-5f;
constexpr miScalar shortEdge = 1e-5f;

const miVector& corner(const miVector* quad, int i) {
    return quad[i % cornerCount];
}

// Whether the mirror ray from P along R meets the light's square; P and R are
// taken into the light instance's space.
bool mirrorRayHitsSquare(const miVector& P, const miVector& R, miTag lightInstance) {
    miMatrix toLight;
    if (!mi_query(miQ_INST_TO_LIGHT_MATRIX, nullptr, lightInstance, toLight)) {
        return false;
    }
    miVector origin{};
    miVector direction{};
    mi_point_transform(&origin, &P, toLight);
    mi_vector_transform(&direction, &R, toLight);
    direction = kelo::normalised(direction);
    // The direction has unit length here, so a tiny z means a ray almost parallel to the light's
    // plane.
    if (std::fabs(direction.z) < parallelThreshold) {
        return false;
    }
    // The light lies in z = 0 and spans -1 to 1 in x and y: from z = 2 with direction z = -1, t is
    // 2.
    const miScalar t = -origin.z / direction.z;
    return t > 0.0f && std::fabs(origin.x + t * direction.x) < 1.0f &&
           std::fabs(origin.y + t * direction.y) < 1.0f;
}

// The direction from P to the point of edge [from, to] whose direction makes
// the smallest angle with R.
miVector bestDirectionOnEdge(const miVector& P, const miVector& R, const miVector& from, const miVector& to) {
    miVector e = to - from;
    const miScalar edgeLength = kelo::length(e);
    if (edgeLength > shortEdge) {
        e = e * (1.0f / edgeLength);
    }
    const miVector d = from - P;
    const miScalar a = kelo::dot(d, e);
    const miScalar b = kelo::dot(R, d);
    const miScalar c = kelo::dot(R, e);
    const miScalar denominator = b - c * a;
    // Zero of the derivative of the cosine between R and d + e * s: for d = (-1, 0, 1), e = (1, 0,
    // 0) and R = (0, 0, 1), s is 1. The length of R cancels out.
    miScalar s = denominator != 0.0f ? (kelo::dot(d, d) * c - b * a) / denominator : 0.0f;
    // Written as a negation so that a NaN also becomes 0.
    if (!(s >= 0.0f)) {
        s = 0.0f;
    }
    s = std::fmin(s, edgeLength);
    return kelo::normalised(d + e * s);
}

} // namespace

miScalar arealight_lambertian_reflect(const miVector* P, const miVector* N, const miVector* quad) {
    if (P == nullptr || N == nullptr || quad == nullptr) {
        return 0.0f;
    }
    miVector toCorner[cornerCount];
    for (int i = 0; i < cornerCount; ++i) {
        toCorner[i] = kelo::normalised(corner(quad, i) - *P);
    }
    miScalar sum = 0.0f;
    for (int i = 0; i < cornerCount; ++i) {
        const miVector& v0 = toCorner[i];
        const miVector& v1 = toCorner[(i + 1) % cornerCount];
        const miVector c = kelo::cross(v0, v1);
        const miScalar size = kelo::length(c);
        // Two corners in line with P span no plane, and the division below would be by zero.
        if (!(size > 0.0f)) {
            continue;
        }
        // Rounding can push the dot product just past 1, where acos gives NaN.
        const miScalar theta = std::fabs(std::acos(kelo::clamp(kelo::dot(v0, v1), -1.0f, 1.0f)));
        // A right angle whose plane normal equals N adds 1.5708 * 5 = 7.854; an opposite normal
        // subtracts as much.
        sum += theta * edgeWeight * kelo::dot(*N, c) / size;
    }
    return sum;
}

void arealight_max_phong_spec_dir(const miVector* P, const miVector* R, const miVector* quad,
                                  miTag lightInstance, miVector* direction) {
    if (P == nullptr || R == nullptr || quad == nullptr || direction == nullptr) {
        return;
    }
    // P, R and quad are read again after the output is first written, so direction must not alias
    // them.
    const miVector mirror = kelo::normalised(*R);
    *direction = mirror;
    if (mirrorRayHitsSquare(*P, *R, lightInstance)) {
        return;
    }
    miScalar best = -1.0f;
    for (int i = 0; i < cornerCount; ++i) {
        const miVector candidate = bestDirectionOnEdge(*P, *R, corner(quad, i), corner(quad, i + 1));
        const miScalar closeness = kelo::dot(candidate, mirror);
        if (closeness > best) {
            *direction = candidate;
            best = closeness;
        }
    }
}
