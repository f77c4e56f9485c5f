// The shading services (radiance, irradiance, ambient occlusion, textures,
// light profiles, cache flushes) answered by the renderer services, the
// sample's opacity and the reflection direction.
#include "host.h"
#include "vorn/mi_shader_api.h"

namespace {

vorn::host::RendererServices& services() {
    return vorn::host::Host::instance().services();
}

} // namespace

extern "C" {

miColor mi_compute_avg_radiance(miState* state, miUchar face, const void* options) {
    return services().averageRadiance(state, face, options);
}

miColor mi_compute_irradiance(miState* state) {
    return services().irradiance(state);
}

miScalar mi_ambient_occlusion(miState* state, const miAmbientOcclusionOptions* options, miVector* dir) {
    return services().ambientOcclusion(state, options, dir);
}

miBoolean mi_lookup_color_texture(miColor* color, miState* state, miTag texture, miVector* coord) {
    return services().lookupColorTexture(color, state, texture, coord);
}

miScalar mi_lightprofile_sample(miState* state, miTag profile, miBoolean interpolate) {
    return services().lightProfile(state, profile, interpolate);
}

// The flag is kept beside the colour so that mi_opacity_get can tell an opacity that was set, even
// to zero, from none at all. A null argument leaves both as they were.
void mi_opacity_set(miState* state, const miColor* opacity) {
    if (state == nullptr || state->renderContext == nullptr || opacity == nullptr) {
        return;
    }
    state->renderContext->opacitySet = true;
    state->renderContext->opacity = *opacity;
}

// On miFALSE the caller's colour is not written, so it must not be read unless it was initialised
// beforehand.
miBoolean mi_opacity_get(miState* state, miColor* opacity) {
    if (state == nullptr || state->renderContext == nullptr || opacity == nullptr ||
        !state->renderContext->opacitySet) {
        return miFALSE;
    }
    *opacity = state->renderContext->opacity;
    return miTRUE;
}

void mi_flush_cache(miState* state) {
    services().flushCache(state);
}

// Computes d - 2(d·n)n, taking d·n from the stored dot_nd. That value must therefore belong to the
// current dir and normal, and the normal must have unit length. With dir (0, 0, -1), normal (0, 0,
// 1) and dot_nd -1, twice is -2 and the result is (0, 0, 1).
void mi_reflection_dir(miVector* dir, miState* state) {
    if (dir == nullptr || state == nullptr) {
        return;
    }
    const miScalar twice = 2.0f * state->dot_nd;
    *dir = {state->dir.x - twice * state->normal.x, state->dir.y - twice * state->normal.y,
            state->dir.z - twice * state->normal.z};
}

} // extern "C"
