// Eye rays through the camera. The camera looks down its -z axis; the image
// plane lies at the focal distance and is `aperture` wide and
// aperture / aspect high. Raster x runs right and raster y up, pixel (i, j)
// covering [i, i + 1] x [j, j + 1], as mi_point_to_raster maps points.
#pragma once

#include "ray.h"
#include "vorn/mi_state.h"

namespace vorn::host {

// The world-space ray through the raster position, clipped to the camera's
// range, for the camera-to-world matrix (the camera instance's, or the
// camera's matrix at the sample's time when it moves).
geometry::Ray eyeRay(const miCamera& camera, const miScalar* cameraToWorld, double rasterX, double rasterY);

} // namespace vorn::host
