#include "shaders/keloPhongELobe.h"

#include "foundation/keloVectorMath.h"

#include <cmath>

namespace {

constexpr miScalar zeroLimit = 1e-5f;
// The shape value for a roughness of 0.
constexpr miScalar smoothestShape = 8.1e-7f;
// Below this N . L the lobe fades out linearly, once it exceeds horizonValue.
constexpr miScalar horizonCosine = 0.1f;
constexpr miScalar horizonValue = 0.001f;

} // namespace

namespace kelo {

miScalar phongERoughness(miScalar r) {
    if (std::fabs(r) < zeroLimit) {
        return smoothestShape;
    }
    const miScalar s = 0.969f * r + 0.03f;
    return s * s;
}

miScalar phongELobe(const miVector& L, miScalar dotNL, miScalar shape, miScalar size, const miVector& R) {
    const miScalar mirrorLength = length(R);
    if (!(mirrorLength > 0.0f)) {
        return 0.0f;
    }
    const miScalar d = 1.0f - dot(R, L) / mirrorLength;
    if (!(d < size)) {
        return 0.0f;
    }
    const miScalar u = 1.0f - d / size;
    const miScalar q = u * u * (shape - 1.0f) + 1.0f;
    if (std::fabs(q) < zeroLimit) {
        return 0.0f;
    }
    miScalar v = u * shape / q;
    if (dotNL < horizonCosine && v > horizonValue) {
        v *= dotNL / horizonCosine;
    }
    return v;
}

} // namespace kelo
