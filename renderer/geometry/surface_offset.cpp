#include "surface_offset.h"

namespace vorn::geometry {

Vec3 rayPointError(Vec3 origin, Vec3 direction, double t) {
    // The sum, the product and the rounding of t itself.
    const Vec3 magnitude = absolute(origin) + absolute(direction * t);
    return magnitude * roundingBound(5);
}

Vec3 offsetOrigin(Vec3 point, Vec3 error, Vec3 normal, Vec3 direction) {
    const Vec3 bound = error + absolute(point) * (2 * singleRounding);
    const double distance = dot(absolute(normal), bound);
    const Vec3 offset = normal * (dot(direction, normal) < 0 ? -distance : distance);
    return point + offset;
}

} // namespace vorn::geometry
