/*
 * Implements the renderer services that shaders reach through the mi_ functions. Most calls ask
 * whether the state belongs to a running render: if so they go on to the scene code, otherwise
 * they give a neutral answer such as black, an empty list or no occlusion. Queries, texture
 * lookups and light profiles take the same path in both cases. Shaders can therefore be called
 * with no scene being rendered and still get defined results.
 */
#include "host_services.h"

#include "base_state.h"
#include "host.h"
#include "host_queries.h"
#include "light_profiles.h"
#include "render_thread.h"
#include "scene_occlusion.h"
#include "scene_radiance.h"
#include "scene_tracing.h"
#include "texture_images.h"

#include <algorithm>
#include <cstring>

namespace vorn::host {

namespace {

// The answer for a ray outside a render: black and miFALSE. A null result is allowed and simply
// not written.
miBoolean nothingHit(miColor* result) {
    if (result != nullptr) {
        *result = miColor{};
    }
    return miFALSE;
}

// One positive channel is enough, so (0, 0, 0.1) is lit while black, negative or null colours are
// not.
bool lit(const miColor* color) {
    return color != nullptr && (color->r > 0.0f || color->g > 0.0f || color->b > 0.0f);
}

const std::vector<miTag>& noLights() {
    // The list is returned by reference, so it must outlive the call; a static one does, and all
    // callers share it.
    static const std::vector<miTag> none;
    return none;
}

} // namespace

miBoolean HostServices::trace(miColor* result, miState* state, miInteger rayType, const miVector& direction,
                              miInteger reflectionStep, miInteger refractionStep) {
    return tracesScene(state)
               ? traceSceneRay(result, state, rayType, direction, reflectionStep, refractionStep)
               : nothingHit(result);
}

miBoolean HostServices::traceEnvironment(miColor* result, miState* state, const miVector& direction) {
    return tracesScene(state) ? traceSceneEnvironment(result, state, direction) : nothingHit(result);
}

miBoolean HostServices::traceEye(miColor* result, miState* state, const miVector& origin,
                                 const miVector& direction) {
    return tracesScene(state) ? traceSceneEye(result, state, origin, direction) : nothingHit(result);
}

// Nothing occludes outside a render: the light passes as it is.
miBoolean HostServices::traceShadow(miColor* result, miState* state) {
    // Outside a render the colour is not changed, and the return value tells only whether it
    // carries any light.
    return tracesScene(state) ? traceSceneShadow(result, state) : (lit(result) ? miTRUE : miFALSE);
}

miBoolean HostServices::traceShadowSegment(miColor* result, miState* state) {
    if (tracesScene(state)) {
        return traceSceneShadowSegment(result, state);
    }
    // Unlike traceShadow, this does not look at the colour: outside a render, a black segment
    // still returns miTRUE as long as both pointers are given.
    return result != nullptr && state != nullptr ? miTRUE : miFALSE;
}

miBoolean HostServices::sampleLight(miColor* color, miVector* direction, miScalar* dotNL, miState* state,
                                    miTag light, miInteger* samples) {
    // Outside a render there is no sample to take, and the colour, direction, cosine and sample
    // count keep what the caller put there.
    return tracesScene(state) ? sampleSceneLight(color, direction, dotNL, state, light, samples) : miFALSE;
}

const std::vector<miTag>& HostServices::lightList(const miState* state) {
    return tracesScene(state) ? sceneLightList(state) : noLights();
}

const std::vector<miTag>& HostServices::exclusiveLightList(const miState* state) {
    // No separate exclusive list is kept; callers get the same lights as from lightList.
    return lightList(state);
}

miBoolean HostServices::triangleVectors(miState* state, int which, miVector** a, miVector** b, miVector** c) {
    return tracesScene(state) ? sceneTriangleVectors(state, which, a, b, c) : miFALSE;
}

miBoolean HostServices::query(miInteger code, miState* state, miTag tag, void* result) {
    return answerQuery(code, state, tag, result);
}

void HostServices::evaluateValue(miTag value, const std::vector<unsigned char>& bytes, void* result,
                                 size_t size, miState* state) {
    (void)value;
    (void)state;
    // The smaller of the two sizes limits the copy. With 12 bytes stored and room for 16, the last
    // 4 bytes of the result keep their old content; with room for 8, the value is cut off.
    std::memcpy(result, bytes.data(), std::min(size, bytes.size()));
}

// Gathered at the point during a render (scene_radiance.h); black outside one.
miColor HostServices::averageRadiance(miState* state, miUchar face, const void* options) {
    (void)face;
    // The render thread found from the state supplies the scene. A null thread means the call came
    // from outside a render.
    if (const RenderThread* thread = renderThreadOf(state); thread != nullptr) {
        return sceneAverageRadiance(thread->scene(), *state, options);
    }
    return miColor{};
}

// No irradiance is cached: it is black.

miColor HostServices::irradiance(miState* state) {
    (void)state;
    return miColor{};
}

// Outside a render nothing occludes and the open direction is the state's normal.
miScalar HostServices::ambientOcclusion(miState* state, const miAmbientOcclusionOptions* options,
                                        miVector* direction) {
    // Null options lead to the unoccluded answer too, even during a render, because sceneOcclusion
    // takes them by reference.
    if (const RenderThread* thread = renderThreadOf(state); thread != nullptr && options != nullptr) {
        return sceneOcclusion(thread->scene(), *state, *options, direction);
    }
    if (direction != nullptr) {
        *direction = state != nullptr ? state->normal : miVector{};
    }
    return 0.0f;
}

// The scene's texture images (texture_images.h), filtered over the texture footprint that the
// shading engine left in the state's "vornbase" (none without one).
miBoolean HostServices::lookupColorTexture(miColor* color, miState* state, miTag texture, miVector* coord) {
    if (color == nullptr || coord == nullptr) {
        return miFALSE;
    }
    // Keeps its default unless a complete footprint is found below, so a state without that data
    // can still look up a texture.
    TextureFootprint footprint;
    if (state != nullptr && state->renderContext != nullptr) {
        miInteger size = 0;
        const void* base = state->renderContext->shaderState.get(baseStateKey, &size);
        miVector du_dv{};
        // The stored block must reach to the end of the footprint vector before it is read. If the
        // vector took 12 bytes at offset 16, a block of fewer than 28 bytes would be passed over.
        // The copy by memcpy does not rely on the block's alignment.
        if (base != nullptr &&
            size >= static_cast<miInteger>(baseStateTextureFootprintOffset + sizeof du_dv)) {
            std::memcpy(&du_dv, static_cast<const char*>(base) + baseStateTextureFootprintOffset,
                        sizeof du_dv);
            footprint = {du_dv.x, du_dv.y};
        }
    }
    std::string error;
    if (lookUpTextureImage(Host::instance().database(), texture, *coord, footprint, *color, &error)) {
        return miTRUE;
    }
    // A lookup can fail without a message; it then returns miFALSE and nothing is reported.
    if (!error.empty()) {
        Host::instance().errors().report(Misuse::badArgument, "mi_lookup_color_texture: " + error);
    }
    return miFALSE;
}

// A scene's light-profile item; any other tag leaves the light as it is.
miScalar HostServices::lightProfile(miState* state, miTag profile, miBoolean interpolate) {
    // A factor of 1 leaves the light unchanged, and it stands whenever sampleLightProfile writes
    // nothing.
    miScalar factor = 1.0f;
    sampleLightProfile(state, profile, interpolate != miFALSE, factor);
    return factor;
}

void HostServices::flushCache(miState* state) {
    (void)state;
}

} // namespace vorn::host
