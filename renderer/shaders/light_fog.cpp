// The host application's light fog: a volume shader on the eye ray that adds
// the light the fog scatters towards the eye. It samples every light of the
// hit instance with its own state as the light's parent (the fog ray: its
// origin, hit point, direction and length) and the light-fog bit set in
// "vornbase", so that the lights return what they add along the ray.
#include "kelo/keloVornBaseState.h"
#include "standin_shaders.h"

namespace {

// The base library's light-fog mode bit of the "vornbase" flag word.
constexpr miUint lightFogBit = 4;

// The mean colour of the light's samples.
miColor sampledLight(miState* state, miTag light) {
    miColor sum{0.0f, 0.0f, 0.0f, 0.0f};
    miColor color{};
    miVector direction{};
    miScalar dotNL = 0.0f;
    miInteger samples = 0;
    while (mi_sample_light(&color, &direction, &dotNL, state, light, &samples)) {
        sum.r += color.r;
        sum.g += color.g;
        sum.b += color.b;
    }
    const miScalar share = samples > 0 ? 1.0f / static_cast<miScalar>(samples) : 0.0f;
    return {sum.r * share, sum.g * share, sum.b * share, 0.0f};
}

} // namespace

STANDIN_SHADER(lightFog) {
    auto* result = static_cast<miColor*>(resultPointer);
    const auto* paras = static_cast<const LightFogParameters*>(parameterBlock);
    // The host application's light fog is seen by eye rays only.
    if (result == nullptr || state == nullptr || paras == nullptr || state->dist <= 0.0 ||
        state->type != miRAY_EYE) {
        return miFALSE;
    }
    miInteger size = 0;
    auto* base = static_cast<VornBaseState*>(mi_shaderstate_get(state, "vornbase", &size));
    if (base == nullptr || size < static_cast<miInteger>(sizeof(VornBaseState))) {
        return miFALSE;
    }
    miInteger count = 0;
    miTag* lights = nullptr;
    mi_instance_lightlist(&count, &lights, state);
    const miUint savedFlags = base->flags;
    base->flags |= lightFogBit;
    for (miInteger k = 0; k < count && lights != nullptr; ++k) {
        const miColor added = sampledLight(state, lights[k]);
        result->r += paras->density * added.r;
        result->g += paras->density * added.g;
        result->b += paras->density * added.b;
    }
    base->flags = savedFlags;
    return miTRUE;
}
