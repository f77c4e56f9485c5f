// Hair strands: polylines of a given width, each segment intersected as a
// ribbon that faces the ray (a strand is far thinner than a pixel, so its
// roundness is left to the shading). A hit gives the hair coordinate along the
// whole strand (0 at its root, 1 at its tip) and the strand's tangent.
#pragma once

#include "ray.h"
#include "shapes.h"

#include <vector>

namespace vorn::geometry {

// Up to this many texture vectors per strand.
constexpr size_t mostStrandTextures = 4;

struct Strands {
    std::vector<Vec3> points;         // every strand's points, strand after strand
    std::vector<uint32_t> firstPoint; // per strand, its first point; one more entry ends the last
    std::vector<Vec3> textures;       // per strand, textureCount vectors
    uint32_t textureCount = 0;        // texture vectors of each strand
    double width = 0.01;

    size_t strandCount() const { return firstPoint.empty() ? 0 : firstPoint.size() - 1; }
};

// One segment: from point `first` to the next, of strand `strand`.
struct StrandSegment {
    uint32_t first;
    uint32_t strand;
};

// The segments of every strand, in order.
std::vector<StrandSegment> segmentsOf(const Strands& strands);

bool intersectStrandSegment(const Strands& strands, const StrandSegment& segment, uint32_t index,
                            const Ray& ray, Hit& hit);
// Whether a ray from `origin`, leaving segment `start`, passes over `segment`:
// the start segment and its neighbours on the same strand wherever their axis
// lies within the strand's width of the origin (the neighbours thus only at
// the joint the origin is next to).
bool leavesStrandSegment(const Strands& strands, const StrandSegment& start, const StrandSegment& segment,
                         const Vec3& origin);
Bounds boundsOf(const Strands& strands, const StrandSegment& segment);

} // namespace vorn::geometry
