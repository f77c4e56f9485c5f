// A point light of another library: its colour times its intensity, weakened
// with distance by its decay, shadowed by one shadow ray when asked to. It
// knows nothing of the frame-buffer records, so materials see it as a foreign light.
#include "standin_shaders.h"

#include <cmath>

namespace {

miScalar decayFactor(miInteger decay, double distance) {
    if (distance <= 0.0 || decay <= 0) {
        return 1.0f;
    }
    return static_cast<miScalar>(1.0 / std::pow(distance, decay));
}

} // namespace

STANDIN_SHADER(foreignPointLight) {
    auto* result = static_cast<miColor*>(resultPointer);
    const auto* paras = static_cast<const ForeignPointLightParameters*>(parameterBlock);
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    const miScalar scale = paras->intensity * decayFactor(paras->decay, state->dist);
    *result = {paras->color.r * scale, paras->color.g * scale, paras->color.b * scale, paras->color.a};
    if (paras->shadows && state->type == miRAY_LIGHT) {
        return mi_trace_shadow(result, state);
    }
    return miTRUE;
}
