/*
 * Cuts hair polylines into segments and meets each one as a ribbon turned to the ray. A segment
 * keeps its first point and its strand, which lead back to the strand's point range for the
 * position along it and to its textures. The other functions bound a segment and tell which
 * segments a ray that starts on a strand passes over.
 */
#include "strands.h"

#include "surface_offset.h"

#include <algorithm>
#include <cmath>

namespace vorn::geometry {

std::vector<StrandSegment> segmentsOf(const Strands& strands) {
    std::vector<StrandSegment> segments;
    for (uint32_t s = 0; s < strands.strandCount(); ++s) {
        // A strand of n points gives n - 1 segments and none joins two strands: firstPoint {0, 3,
        // 5} gives segments from points 0, 1 and 3. Adding to p, not subtracting from the unsigned
        // bound, avoids wrapping at 0.
        for (uint32_t p = strands.firstPoint[s]; p + 1 < strands.firstPoint[s + 1]; ++p) {
            segments.push_back({p, s});
        }
    }
    return segments;
}

// The closest approach of the ray's line to the segment: the ray parameter t,
// the segment parameter v in [0, 1], and their distance.
bool intersectStrandSegment(const Strands& strands, const StrandSegment& segment, uint32_t index,
                            const Ray& ray, Hit& hit) {
    const Vec3 a = strands.points[segment.first];
    const Vec3 axis = strands.points[segment.first + 1] - a;
    const double lengthSquared = dot(axis, axis);
    if (lengthSquared <= 0) {
        return false;
    }
    const Vec3 w = ray.origin - a;
    const double b = dot(ray.direction, axis);
    const double d = dot(ray.direction, w);
    const double e = dot(axis, w);
    const double denominator = lengthSquared - b * b; // the direction has unit length
    // The denominator vanishes as the ray turns parallel to the segment; every v is then about
    // equally near, and the first point is taken.
    double v = denominator > 1e-12 * lengthSquared ? (e - b * d) / denominator : 0.0;
    v = std::clamp(v, 0.0, 1.0);
    const Vec3 onAxis = a + axis * v;
    // Taken from the clamped axis point, as clamping v moves the closest point along the ray as
    // well.
    const double t = dot(onAxis - ray.origin, ray.direction);
    if (!(t > ray.tMin) || !(t < ray.tMax) || !(t < hit.t)) {
        return false;
    }
    const Vec3 offset = ray.origin + ray.direction * t - onAxis;
    const double radius = strands.width * 0.5;
    if (dot(offset, offset) > radius * radius) {
        return false;
    }
    const Vec3 tangent = axis * (1.0 / std::sqrt(lengthSquared));
    Vec3 facing = -(ray.direction - tangent * dot(ray.direction, tangent));
    // A ray straight along the strand leaves nothing across it to normalize, so the normal is the
    // reversed ray.
    facing = length(facing) > 0 ? normalize(facing) : -ray.direction;
    const uint32_t first = strands.firstPoint[segment.strand];
    const uint32_t segments = strands.firstPoint[segment.strand + 1] - first - 1;
    hit.t = t;
    hit.triangle = index;
    hit.point = ray.origin + ray.direction * t;
    hit.pointError = rayPointError(ray.origin, ray.direction, t);
    hit.geometricNormal = facing;
    hit.normal = facing;
    hit.tangent = tangent;
    // Counts segments, not lengths: halfway along the second of four, (1 + 0.5) / 4 = 0.375.
    const double along = (static_cast<double>(segment.first - first) + v) / static_cast<double>(segments);
    hit.bary[0] = static_cast<float>(1.0 - along);
    hit.bary[1] = static_cast<float>(along);
    hit.bary[2] = 0.0f;
    hit.uv = strands.textureCount > 0 ? strands.textures[segment.strand * strands.textureCount] : Vec3{};
    return true;
}

bool leavesStrandSegment(const Strands& strands, const StrandSegment& start, const StrandSegment& segment,
                         const Vec3& origin) {
    // The larger index comes first, since an unsigned difference would wrap below zero.
    const uint32_t apart =
        segment.first > start.first ? segment.first - start.first : start.first - segment.first;
    if (segment.strand != start.strand || apart > 1) {
        return false;
    }
    const Vec3 a = strands.points[segment.first];
    const Vec3 axis = strands.points[segment.first + 1] - a;
    const double lengthSquared = dot(axis, axis);
    const double v = lengthSquared > 0 ? std::clamp(dot(origin - a, axis) / lengthSquared, 0.0, 1.0) : 0.0;
    const Vec3 offset = origin - (a + axis * v);
    // The limit is the full width, twice the half width within which a hit lies from the axis.
    return dot(offset, offset) <= strands.width * strands.width;
}

Bounds boundsOf(const Strands& strands, const StrandSegment& segment) {
    const double r = strands.width * 0.5;
    const Vec3 grow{r, r, r};
    Bounds bounds;
    for (uint32_t k = 0; k < 2; ++k) {
        const Vec3 p = strands.points[segment.first + k];
        bounds.extend(p - grow);
        bounds.extend(p + grow);
    }
    return bounds;
}

} // namespace vorn::geometry
