/*
 * Gives the pose of a moving sphere, plane or triangle at one time by blending its start and end
 * linearly, with normals brought back to unit length.
 */
#include "shape_motion.h"

namespace vorn::geometry {

Sphere sphereAt(const Sphere& start, const Sphere& end, double time) {
    return {blend(start.center, end.center, time), start.radius + (end.radius - start.radius) * time};
}

Plane planeAt(const Plane& start, const Plane& end, double time) {
    return {blend(start.point, end.point, time), normalize(blend(start.normal, end.normal, time)),
            blend(start.uAxis, end.uAxis, time), blend(start.vAxis, end.vAxis, time)};
}

TriangleCorners cornersAt(const TriangleCorners& start, const TriangleCorners& end, double time) {
    TriangleCorners corners = start;
    for (int k = 0; k < 3; ++k) {
        corners.positions[k] = blend(start.positions[k], end.positions[k], time);
        if (start.hasNormals) {
            // Between (1, 0, 0) and (0, 1, 0) the blend halfway is (0.5, 0.5, 0), of length 0.707,
            // hence the normalize.
            corners.normals[k] = normalize(blend(start.normals[k], end.normals[k], time));
        }
    }
    return corners;
}

} // namespace vorn::geometry
