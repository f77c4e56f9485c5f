// A diffuse surface of another library: every light of the instance's light
// list, sampled through the renderer, averaged over its samples and weighted
// by the cosine to the light, plus an ambient term; alpha 1.
#include "standin_shaders.h"

#include <algorithm>

namespace {

miColor lightArriving(miState* state, miTag light) {
    miColor sum{0.0f, 0.0f, 0.0f, 0.0f};
    miColor color{};
    miVector direction{};
    miScalar dotNL = 0.0f;
    miInteger samples = 0;
    while (mi_sample_light(&color, &direction, &dotNL, state, light, &samples)) {
        const miScalar weight = std::max(dotNL, 0.0f);
        sum.r += color.r * weight;
        sum.g += color.g * weight;
        sum.b += color.b * weight;
    }
    if (samples > 1) {
        const miScalar scale = 1.0f / static_cast<miScalar>(samples);
        sum = {sum.r * scale, sum.g * scale, sum.b * scale, 0.0f};
    }
    return sum;
}

} // namespace

STANDIN_SHADER(foreignDiffuse) {
    auto* result = static_cast<miColor*>(resultPointer);
    const auto* paras = static_cast<const ForeignDiffuseParameters*>(parameterBlock);
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    miInteger count = 0;
    miTag* lights = nullptr;
    mi_instance_lightlist(&count, &lights, state);
    miColor lighting{paras->ambient, paras->ambient, paras->ambient, 0.0f};
    for (miInteger i = 0; i < count && lights != nullptr; ++i) {
        const miColor arriving = lightArriving(state, lights[i]);
        lighting.r += arriving.r;
        lighting.g += arriving.g;
        lighting.b += arriving.b;
    }
    *result = {paras->color.r * lighting.r, paras->color.g * lighting.g, paras->color.b * lighting.b, 1.0f};
    return miTRUE;
}
