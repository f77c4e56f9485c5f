/*
 * Spreads points over an instance's triangles in two passes: the constructor sums the world-space
 * areas to fix the area per point, then each next() call draws one point, moving to another
 * triangle once the current one's share is used up. Both passes skip the same failed lookups and
 * measure with the same function, so the shares add up to the total behind the spacing.
 */
#include "scatter/keloScatterSampling.h"

#include "foundation/keloVectorMath.h"
#include "vorn/mi_shader_api.h"

#include <cmath>

namespace kelo {

namespace {

double surfaceArea(const InstanceSurface& surface) {
    double total = 0.0;
    for (miUint number = 0; number < surface.triangleCount(); ++number) {
        SurfaceTriangle triangle;
        if (surface.triangle(number, triangle)) {
            miVector v[3];
            surface.worldVertices(triangle, v);
            total += scatterTriangleArea(v);
        }
    }
    return total;
}

} // namespace

double scatterTriangleArea(const miVector vertices[3]) {
    const miVector n = cross(vertices[1] - vertices[0], vertices[2] - vertices[0]);
    const double area = 0.5 * std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                                        static_cast<double>(n.z) * n.z);
    return std::isfinite(area) ? area : 0.0;
}

double scatterPointSpacing(miScalar areaPerPoint, double surfaceArea) {
    // A total area of 2^22 with areaPerPoint 1 gives 2, hence 2^21 points; areaPerPoint 0 spreads
    // the whole budget.
    const double spacing = std::fmax(areaPerPoint, surfaceArea / static_cast<double>(MAX_SCATTER_POINTS));
    return std::isfinite(spacing) && spacing > 0.0 ? spacing : 0.0;
}

long long ScatterPointShare::take(double area) {
    if (isSpent()) {
        return 0;
    }
    carried_ += area;
    if (!(carried_ >= spacing_)) {
        return 0;
    }
    // With spacing 2, two triangles of area 3 take 1 point and carry 1, then take 2 and carry 0.
    const double whole = std::floor(carried_ / spacing_);
    // Compared as doubles first, since casting a value beyond the long long range is undefined.
    const long long due = whole < static_cast<double>(left_) ? static_cast<long long>(whole) : left_;
    carried_ -= static_cast<double>(due) * spacing_;
    left_ -= due;
    return due;
}

bool drawSurfacePoint(miState& sampling, miInteger number, const miVector vertices[3], miUint triangle,
                      SurfaceSample& sample) {
    double uv[2];
    if (!mi_sample(uv, &number, &sampling, 2, nullptr)) {
        return false;
    }
    // The square root offsets the triangle's narrowing towards its second vertex, where points
    // would otherwise crowd. For uv (0.75, 0.5) the root is 0.5, b1 0.5 and b2 0.25, leaving 0.25
    // for the first vertex.
    const miScalar root = static_cast<miScalar>(std::sqrt(1.0 - uv[0]));
    sample.b1 = 1.0f - root;
    sample.b2 = root * static_cast<miScalar>(uv[1]);
    sample.position =
        vertices[0] + (vertices[1] - vertices[0]) * sample.b1 + (vertices[2] - vertices[0]) * sample.b2;
    sample.triangle = triangle;
    return true;
}

SurfacePointSampler::SurfacePointSampler(miState* state, const InstanceSurface& surface,
                                         miScalar areaPerPoint)
    : sampling_(*state), surface_(surface), share_(scatterPointSpacing(areaPerPoint, surfaceArea(surface))) {
    sampling_.sampleNumber = 0;
}

bool SurfacePointSampler::advance() {
    while (nextTriangle_ < surface_.triangleCount() && !share_.isSpent()) {
        const miUint number = nextTriangle_++;
        SurfaceTriangle triangle;
        if (!surface_.triangle(number, triangle)) {
            continue;
        }
        surface_.worldVertices(triangle, vertices_);
        due_ = share_.take(scatterTriangleArea(vertices_));
        if (due_ > 0) {
            currentTriangle_ = number;
            return true;
        }
    }
    return false;
}

bool SurfacePointSampler::next(SurfaceSample& sample) {
    while (due_ == 0) {
        if (!advance()) {
            return false;
        }
    }
    if (!drawSurfacePoint(sampling_, sampleNumber_, vertices_, currentTriangle_, sample)) {
        return false;
    }
    // A failed draw returns before this, so the number and the share are unchanged.
    --due_;
    ++sampleNumber_;
    return true;
}

} // namespace kelo
