/*
 * Maps a raster position to a point on the image plane in camera space, then carries origin and
 * direction into world space; the direction is normalized, so the ray's range is measured as
 * length along it.
 */
#include "camera_rays.h"

#include "geometry_bridge.h"
#include "matrix_math.h"

namespace vorn::host {

geometry::Ray eyeRay(const miCamera& camera, const miScalar* cameraToWorld, double rasterX, double rasterY) {
    const double width = camera.aperture;
    const double height = camera.aspect != 0.0f ? camera.aperture / camera.aspect : 0.0;
    const double x = (rasterX - camera.xResolution * 0.5 - camera.xOffset) / camera.xResolution * width;
    const double y = (rasterY - camera.yResolution * 0.5 - camera.yOffset) / camera.yResolution * height;
    geometry::Vec3 origin{0, 0, 0};
    geometry::Vec3 direction{x, y, -static_cast<double>(camera.focal)};
    // Clip distances are depths along the view axis, so a slanted ray needs a longer range: with
    // focal 1 and x = 0.75, y = 0 the length is 1.25, and clipNear 2 gives tMin 2.5.
    double clipScale = geometry::length(direction) / camera.focal; // ray length per unit of depth
    if (camera.orthographic) {
        origin = {x, y, 0};
        direction = {0, 0, -1};
        clipScale = 1.0;
    }
    geometry::Ray ray;
    ray.origin = toVec3(transformPoint(toMiVector(origin), cameraToWorld));
    ray.direction = geometry::normalize(toVec3(transformVector(toMiVector(direction), cameraToWorld)));
    ray.tMin = camera.clipNear * clipScale;
    ray.tMax = camera.clipFar * clipScale;
    return ray;
}

} // namespace vorn::host
