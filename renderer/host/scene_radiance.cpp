/*
 * Chooses a ray count, has sceneOcclusion measure the blocked share and the mean open direction,
 * then dims the environment seen that way by the open share.
 */
#include "scene_radiance.h"

#include "scene_occlusion.h"
#include "scene_tracing.h"

#include <cstring>

namespace vorn::host {

namespace {

// The result may be zero or negative; sceneOcclusion then falls back to its own default count.
miInteger rayCount(const miState& state, const void* options) {
    miInteger words[2] = {0, 0};
    if (options != nullptr) {
        std::memcpy(words, options, sizeof words);
    }
    if (words[0] > 0) {
        return words[1];
    }
    return state.options != nullptr ? state.options->fgRays : 0;
}

} // namespace

miColor sceneAverageRadiance(const TracedScene& scene, miState& state, const void* options) {
    miAmbientOcclusionOptions occlusion{};
    occlusion.size = sizeof occlusion;
    occlusion.rays = rayCount(state, options);
    occlusion.normal = state.normal;
    // Stays zero if sceneOcclusion finds no usable normal, since it then returns without writing a
    // direction.
    miVector open{};
    const miScalar occluded = sceneOcclusion(scene, state, occlusion, &open);
    miColor environment{};
    if (!traceSceneEnvironment(&environment, &state, open)) {
        environment = miColor{};
    }
    const miScalar share = 1.0f - occluded;
    return miColor{environment.r * share, environment.g * share, environment.b * share, occluded};
}

} // namespace vorn::host
