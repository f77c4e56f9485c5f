// The renderer's modes as shaders test them: the rendering mode of query 142
// and the rasterizer mode.
#pragma once

#include "vorn/mi_shader_api.h"

namespace kelo {

// Query 142; 0 when the renderer does not answer. 2 skips the frame-buffer
// work, any non-zero value simplifies shading.
inline miInteger renderMode(miState* state) {
    miInteger mode = 0;
    return mi_query(miQ_RENDER_MODE, state, 0, &mode) ? mode : 0;
}

// The options' scanline mode is 'r' and the state's scanline flag is set:
// shaders report opacity instead of tracing behind a surface.
inline bool inRasterizerMode(const miState* state) {
    return state->options != nullptr && state->options->scanline == 'r' && state->scanline != 0;
}

} // namespace kelo
