// Rays and hits of the stand-in renderer's geometry, in world space.
#pragma once

#include "vec3.h"

#include <cstdint>
#include <limits>

namespace vorn::geometry {

inline constexpr uint32_t noShape = std::numeric_limits<uint32_t>::max();

// The shape and primitive (a mesh's triangle, a strand's segment) a ray
// leaves from, when it starts on a surface.
struct RayStart {
    uint32_t shape = noShape;
    uint32_t primitive = 0;
};

struct Ray {
    Vec3 origin;
    Vec3 direction; // unit length
    double tMin = 1e-4;
    double tMax = std::numeric_limits<double>::infinity();
    double time = 0; // when the ray meets the scene: moving shapes go from time 0 to time 1
    // A ray that leaves a strand passes over the strand there: a round fibre
    // shades itself only at its grazing edge, while the ribbon that stands in
    // for it would shadow its own far half.
    RayStart start{};
};

struct Hit {
    double t = std::numeric_limits<double>::infinity();
    uint32_t shape = 0;    // index of the shape in the scene's geometry
    uint32_t triangle = 0; // triangle within a mesh
    Vec3 point;
    // Per axis, how far `point` may lie from the true surface: a ray that leaves
    // the hit starts off the surface by as much as this can be along the normal
    // (surface_offset.h), so that it cannot meet the surface again where it leaves.
    Vec3 pointError;
    Vec3 geometricNormal; // unit, facing where the shape's outside is
    Vec3 normal;          // interpolated shading normal, unit
    Vec3 uv;              // texture coordinate of texture space 0
    Vec3 tangent;         // along a strand, unit (strands only)
    float bary[3] = {1, 0, 0};

    bool found() const { return t < std::numeric_limits<double>::infinity(); }
};

} // namespace vorn::geometry
