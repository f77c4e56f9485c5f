// A shadow shader of another library: the light passing the occluder is
// scaled by its transmission. In segment shadow mode it first continues the
// shadow ray beyond itself, as segment mode asks of every shadow shader.
#include "standin_shaders.h"

STANDIN_SHADER(foreignShadow) {
    auto* result = static_cast<miColor*>(resultPointer);
    const auto* paras = static_cast<const ForeignShadowParameters*>(parameterBlock);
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
