/*
 * Walks the instance's lights and hands each sample to the caller's callbacks, which keep the
 * sums, and computes the highlight factor the materials weight such a sample with.
 */
#include "standin_lighting.h"

#include <algorithm>
#include <cmath>

namespace vorn::standin {

void forEachLightSample(miState* state, const std::function<void(miTag light)>& begin,
                        const std::function<void(const LightSampleSeen&)>& sample,
                        const std::function<void(miTag light, int samples)>& end) {
    miInteger count = 0;
    miTag* lights = nullptr;
    mi_instance_lightlist(&count, &lights, state);
    for (miInteger i = 0; i < count && lights != nullptr; ++i) {
        begin(lights[i]);
        // Counts the samples actually handed over, so the caller can divide by it; it is 0 for a
        // light that gave none.
        int samples = 0;
        LightSampleSeen seen{lights[i], {}, {}, 0.0f};
        miInteger rendererSamples = 0;
        while (
            mi_sample_light(&seen.color, &seen.direction, &seen.dotNL, state, lights[i], &rendererSamples)) {
            ++samples;
            sample(seen);
        }
        end(lights[i], samples);
    }
}

miScalar highlight(const miState* state, const miVector& l, miScalar dotNL, miScalar shininess) {
    if (dotNL <= 0.0f) {
        return 0.0f;
    }
    // The ray direction points towards the surface, so subtracting it adds the direction to the
    // eye. The sum vanishes when the light lies exactly along the ray, hence the length test
    // before the division.
    miVector h{l.x - state->dir.x, l.y - state->dir.y, l.z - state->dir.z};
    const miScalar length = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    if (length <= 0.0f) {
        return 0.0f;
    }
    const miVector& n = state->normal;
    const miScalar dotNH = (n.x * h.x + n.y * h.y + n.z * h.z) / length;
    return dotNH > 0.0f ? std::pow(dotNH, std::max(shininess, 1.0f)) : 0.0f;
}

} // namespace vorn::standin
