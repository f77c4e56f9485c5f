#include "shading/keloRaySampling.h"

#include "foundation/keloCountLimits.h"
#include "foundation/keloRenderModes.h"
#include "foundation/keloVectorMath.h"
#include "frameBuffers/keloFrameBufferLevels.h"

#include <algorithm>
#include <cmath>

using kelo::operator*;
using kelo::operator+;
using kelo::operator-;

namespace {

constexpr double pi = 3.14159265358979323846;
// How far a secondary ray on the wrong side of the surface is pushed across it.
constexpr miScalar surfaceOffset = 0.01f;
// Axes closer to the z axis than this take the fixed frame.
constexpr miScalar smallestAxisSpread = 1e-5f;

// Two unit vectors perpendicular to the unit axis d and to each other.
void perpendicularFrame(const miVector& d, miVector& u, miVector& v) {
    if (std::sqrt(d.x * d.x + d.y * d.y) < smallestAxisSpread) {
        u = {1.0f, 0.0f, 0.0f};
        v = {0.0f, 1.0f, 0.0f};
        return;
    }
    u = kelo::normalised(miVector{d.y, -d.x, 0.0f});
    v = kelo::normalised(miVector{d.x * d.z, d.y * d.z, -(d.x * d.x + d.y * d.y)});
}

} // namespace

namespace kelo {

BlurCone blurCone(miState* state, miScalar blur, miInteger blurLimit, miInteger depthCap) {
    const miScalar b = std::min(std::max(blur, 0.0f), 1.0f);
    if (b == 0.0f || traceDepth(state) >= std::min(blurLimit, depthCap) || renderMode(state) != 0) {
        return {};
    }
    return {true, static_cast<miScalar>(1.0 - std::cos(b * pi / 2.0))};
}

int sampleCount(const BlurCone& cone, miInteger requested, miScalar weight, const VornBaseState& base) {
    const miInteger rays = boundedCount(requested, mostBlurRays);
    if (!cone.active || rays < 1) {
        return 1;
    }
    const double low = base.importanceLow;
    const double high = base.importanceHigh;
    if (!(high > weight)) {
        return rays;
    }
    const double m = weight;
    const double n = std::trunc((rays * (m - low) - (m - high)) / (high - low));
    // Rounding at the cut-offs must not leave the range.
    return n < 1.0 ? 1 : n > rays ? rays : static_cast<int>(n);
}

miVector BlurSampler::next(const miVector& axis, const BlurCone& cone) {
    double uv[2] = {0.0, 0.0};
    if (!cone.active || !mi_sample(uv, &instance_, state_, 2, &count_)) {
        return axis;
    }
    miVector u{};
    miVector v{};
    perpendicularFrame(axis, u, v);
    const double phi = 2.0 * pi * uv[0];
    const double z = 1.0 - uv[1] * cone.spread;
    const double rho = std::sqrt(std::max(0.0, 1.0 - z * z));
    return u * static_cast<miScalar>(rho * std::cos(phi)) + v * static_cast<miScalar>(rho * std::sin(phi)) +
           axis * static_cast<miScalar>(z);
}

miVector keptOnSide(miVector direction, const miVector& geometricNormal, miScalar q) {
    const miScalar across = dot(direction, geometricNormal);
    if (across * q >= 0.0f) {
        direction = normalised(direction - geometricNormal * (across + std::copysign(surfaceOffset, q)));
    }
    return direction;
}

} // namespace kelo
