/*
 * Shoots rays from a shading point over the hemisphere around a normal and counts how many the
 * scene blocks. The normal is made unit length and turned into a frame; each pair of sample
 * numbers then becomes a direction in that frame and one shadow ray. Rays that get through are
 * summed to give the mean open direction.
 */
#include "scene_occlusion.h"

#include "geometry_bridge.h"
#include "hit_state.h"
#include "quasi_random_sampler.h"

#include <algorithm>
#include <cmath>

namespace vorn::host {

namespace {

using geometry::Vec3;

constexpr double pi = 3.14159265358979323846;
constexpr miInteger defaultRays = 16;
constexpr miInteger mostRays = 1024; // stays within one sample's stretch of the sequence

struct Frame {
    Vec3 tangent;
    Vec3 bitangent;
    Vec3 normal;
};

// The normal must have unit length, as the bitangent is not normalised again. The helper axis must
// not be parallel to it, or the cross product would be zero: for normal (1, 0, 0) the y axis is
// taken.
Frame frameAround(const Vec3& normal) {
    const Vec3 helper = std::fabs(normal.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 tangent = geometry::normalize(geometry::cross(helper, normal));
    return {tangent, geometry::cross(normal, tangent), normal};
}

// A direction of the hemisphere, denser towards the normal (cosine weighted).
Vec3 cosineDirection(const Frame& frame, double u, double v) {
    // Height and radius squared add up to 1, so the direction has unit length: u = 0.25 gives
    // radius 0.5 and height about 0.866.
    const double radius = std::sqrt(u);
    const double angle = 2 * pi * v;
    return frame.tangent * (radius * std::cos(angle)) + frame.bitangent * (radius * std::sin(angle)) +
           frame.normal * std::sqrt(std::max(0.0, 1 - u));
}

} // namespace

miScalar sceneOcclusion(const TracedScene& scene, const miState& state,
                        const miAmbientOcclusionOptions& options, miVector* openDirection) {
    Vec3 normal = toVec3(options.normal);
    if (geometry::length(normal) == 0) {
        normal = toVec3(state.normal);
    }
    if (geometry::length(normal) == 0) {
        return 0.0f;
    }
    normal = geometry::normalize(normal);
    const Frame frame = frameAround(normal);
    // A count of zero or less means 16 rays; 5000 is cut to 1024.
    const miInteger rays = options.rays > 0 ? std::min(options.rays, mostRays) : defaultRays;
    Vec3 open{0, 0, 0};
    int blocked = 0;
    miInteger counter = 0;
    for (miInteger k = 0; k < rays; ++k) {
        double uv[2] = {0.0, 0.0};
        quasiRandomSample(uv, &counter, &state, 2, nullptr);
        geometry::Ray ray;
        ray.time = state.time;
        ray.direction = cosineDirection(frame, uv[0], uv[1]);
        ray.origin = leavingOrigin(state, ray.direction);
        if (options.maxDistance > 0) {
            ray.tMax = options.maxDistance;
        }
        if (scene.occluded(ray, RayClass::shadow)) {
            ++blocked;
        } else {
            open = open + ray.direction;
        }
    }
    // With every ray blocked the sum is zero and cannot be normalised, so the normal stands in.
    if (openDirection != nullptr) {
        *openDirection = toMiVector(geometry::length(open) > 0 ? geometry::normalize(open) : normal);
    }
    return static_cast<miScalar>(blocked) / static_cast<miScalar>(rays);
}

} // namespace vorn::host
