// The screen-space motion of the shaded point, shared by the 2D motion-vector
// passes.
#pragma once

#include "foundation/keloColorMath.h"
#include "vorn/mi_shader_api.h"

namespace kelo {

// The raster displacement of the hit point over the state's motion vector, in
// x and y (z is 0). x is corrected by the pixel aspect when the state has a
// camera with a real image size.
inline miVector rasterMotion(miState* state) {
    const miVector moved = state->point + state->motion;
    miVector from{0.0f, 0.0f, 0.0f};
    miVector to{0.0f, 0.0f, 0.0f};
    mi_point_to_raster(state, &from, &state->point);
    mi_point_to_raster(state, &to, &moved);
    miVector motion{to.x - from.x, to.y - from.y, 0.0f};
    const miCamera* camera = state->camera;
    if (camera != nullptr && camera->xResolution > 0 && camera->yResolution > 0) {
        const miScalar imageAspect =
            static_cast<miScalar>(camera->xResolution) / static_cast<miScalar>(camera->yResolution);
        motion.x *= camera->aspect / imageAspect;
    }
    return motion;
}

} // namespace kelo
