// A shadow shader of another library: the light passing the occluder is
// scaled by its transmission. In segment shadow mode it first continues the
// shadow ray beyond itself, as segment mode asks of every shadow shader.
#include "standin_shaders.h"

STANDIN_VERSION(foreignShadow)

KELO_SHADER(foreignShadow, miColor* result, miState* state, const ForeignShadowParameters* paras, void*) {
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    if (state->options != nullptr && state->options->shadow == 's' && !mi_trace_shadow_seg(result, state)) {
        return miFALSE;
    }
    result->r *= paras->transmission.r;
    result->g *= paras->transmission.g;
    result->b *= paras->transmission.b;
    return result->r > 0.0f || result->g > 0.0f || result->b > 0.0f ? miTRUE : miFALSE;
}
