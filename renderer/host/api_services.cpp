// Renderer services with settable answers (irradiance, occlusion outside a
// render, textures, light profiles), the sample's opacity, the shading helpers
// and cache flushes. Ambient occlusion in a render traces the scene.
#include "host.h"
#include "render_thread.h"
#include "scene_occlusion.h"
#include "vorn/mi_shader_api.h"

namespace {

vorn::host::ServiceAnswers& answers() {
    return vorn::host::Host::instance().answers();
}

} // namespace

extern "C" {

miColor mi_compute_avg_radiance(miState* state, miUchar face, const void* options) {
    (void)state;
    answers().recordRadianceCall(face, options);
    return answers().averageRadiance;
}

miColor mi_compute_irradiance(miState* state) {
    (void)state;
    return answers().irradiance;
}

miScalar mi_ambient_occlusion(miState* state, const miAmbientOcclusionOptions* options, miVector* dir) {
    if (const vorn::host::RenderThread* thread = vorn::host::renderThreadOf(state);
        thread != nullptr && options != nullptr) {
        return vorn::host::sceneOcclusion(thread->scene(), *state, *options, dir);
    }
    if (options != nullptr) {
        answers().recordOcclusionOptions(*options);
    }
    if (dir != nullptr) {
        *dir = answers().occlusionDirection.value_or(state != nullptr ? state->normal : miVector{});
    }
    return answers().occlusion;
}

miBoolean mi_lookup_color_texture(miColor* color, miState* state, miTag texture, miVector* coord) {
    (void)state;
    (void)texture;
    (void)coord;
    if (color == nullptr || !answers().textureFound) {
        return miFALSE;
    }
    *color = answers().textureColor;
    return miTRUE;
}

miScalar mi_lightprofile_sample(miState* state, miTag profile, miBoolean interpolate) {
    (void)state;
    (void)profile;
    (void)interpolate;
    return answers().lightProfile;
}

void mi_opacity_set(miState* state, const miColor* opacity) {
    if (state == nullptr || state->renderContext == nullptr || opacity == nullptr) {
        return;
    }
    state->renderContext->opacitySet = true;
    state->renderContext->opacity = *opacity;
}

miBoolean mi_opacity_get(miState* state, miColor* opacity) {
    if (state == nullptr || state->renderContext == nullptr || opacity == nullptr ||
        !state->renderContext->opacitySet) {
        return miFALSE;
    }
    *opacity = state->renderContext->opacity;
    return miTRUE;
}

void mi_flush_cache(miState* state) {
    (void)state;
    ++answers().cacheFlushes;
}

void mi_reflection_dir(miVector* dir, miState* state) {
    if (dir == nullptr || state == nullptr) {
        return;
    }
    const miScalar twice = 2.0f * state->dot_nd;
    *dir = {state->dir.x - twice * state->normal.x, state->dir.y - twice * state->normal.y,
            state->dir.z - twice * state->normal.z};
}

} // extern "C"
