// Shapes in motion. A moving shape is given at time 0 and at time 1; each of
// its points moves on a straight line between the two, so the shape at a time
// in between is the blend of the two poses.
#pragma once

#include "shapes.h"

namespace vorn::geometry {

inline Vec3 blend(Vec3 start, Vec3 end, double time) {
    return start + (end - start) * time;
}

Sphere sphereAt(const Sphere& start, const Sphere& end, double time);
Plane planeAt(const Plane& start, const Plane& end, double time);
// The corners of `start` moved toward those of `end`; the texture coordinates stay.
TriangleCorners cornersAt(const TriangleCorners& start, const TriangleCorners& end, double time);

} // namespace vorn::geometry
