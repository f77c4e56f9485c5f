// Light sampling shared by the stand-ins of the renderer's materials: every
// light of the instance's light list, sampled through the renderer.
#pragma once

#include "vorn/mi_shader_api.h"

#include <functional>

namespace vorn::standin {

// One light sample as the material sees it.
struct LightSampleSeen {
    miTag light;
    miColor color;
    miVector direction;
    miScalar dotNL;
};

// Runs `begin` and `end` around each light of the state's light list and
// `sample` for each of its samples; `end` gets the light's sample count.
void forEachLightSample(miState* state, const std::function<void(miTag light)>& begin,
                        const std::function<void(const LightSampleSeen&)>& sample,
                        const std::function<void(miTag light, int samples)>& end);

// The highlight factor of a light direction: (N . H)^shininess, 0 below the surface.
miScalar highlight(const miState* state, const miVector& lightDirection, miScalar dotNL, miScalar shininess);

} // namespace vorn::standin
