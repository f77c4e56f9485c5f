#include "scatter/keloScatterSampling.h"

#include "foundation/keloVectorMath.h"
#include "vorn/mi_shader_api.h"

#include <cmath>

namespace kelo {

namespace {

// World-space area of the triangle; 0 when it is not finite.
double areaOf(const miVector v[3]) {
    const miVector n = cross(v[1] - v[0], v[2] - v[0]);
    const double area = 0.5 * std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                                        static_cast<double>(n.z) * n.z);
    return std::isfinite(area) ? area : 0.0;
}

double surfaceArea(const InstanceSurface& surface) {
    double total = 0.0;
    for (miUint number = 0; number < surface.triangleCount(); ++number) {
        SurfaceTriangle triangle;
        if (surface.triangle(number, triangle)) {
            miVector v[3];
            surface.worldVertices(triangle, v);
            total += areaOf(v);
        }
    }
    return total;
}

} // namespace

SurfacePointSampler::SurfacePointSampler(miState* state, const InstanceSurface& surface,
                                         miScalar areaPerPoint)
    : sampling_(*state), surface_(surface) {
    sampling_.sampleNumber = 0;
    const double spacing =
        std::fmax(areaPerPoint, surfaceArea(surface) / static_cast<double>(MAX_SCATTER_POINTS));
    spacing_ = std::isfinite(spacing) && spacing > 0.0 ? spacing : 0.0;
}

bool SurfacePointSampler::advance() {
    while (nextTriangle_ < surface_.triangleCount() && left_ > 0) {
        const miUint number = nextTriangle_++;
        SurfaceTriangle triangle;
        if (!surface_.triangle(number, triangle)) {
            continue;
        }
        surface_.worldVertices(triangle, vertices_);
        carried_ += areaOf(vertices_);
        if (carried_ >= spacing_) {
            const double whole = std::floor(carried_ / spacing_);
            due_ = whole < static_cast<double>(left_) ? static_cast<long long>(whole) : left_;
            carried_ -= static_cast<double>(due_) * spacing_;
            left_ -= due_;
            currentTriangle_ = number;
            return true;
        }
    }
    return false;
}

bool SurfacePointSampler::next(SurfaceSample& sample) {
    if (spacing_ <= 0.0) {
        return false;
    }
    while (due_ == 0) {
        if (!advance()) {
            return false;
        }
    }
    double uv[2];
    if (!mi_sample(uv, &sampleNumber_, &sampling_, 2, nullptr)) {
        return false;
    }
    --due_;
    const miScalar root = static_cast<miScalar>(std::sqrt(1.0 - uv[0]));
    sample.b1 = 1.0f - root;
    sample.b2 = root * static_cast<miScalar>(uv[1]);
    sample.position =
        vertices_[0] + (vertices_[1] - vertices_[0]) * sample.b1 + (vertices_[2] - vertices_[0]) * sample.b2;
    sample.triangle = currentTriangle_;
    return true;
}

} // namespace kelo
