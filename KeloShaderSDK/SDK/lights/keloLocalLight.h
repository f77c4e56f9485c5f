// The end of a light placed in the scene (point, spot and shape lights): its
// colour at the intensity factor, which a ray that sees the light itself takes
// as it is (scaled by the light's visible intensity) and a light ray gets
// shadowed and described to the material.
#pragma once

#include "lights/keloLightFrame.h"
#include "lights/keloLightParameters.h"

namespace kelo {

struct LocalLightEnd {
    const miScalar* softShadowRadius = nullptr; // null: hard shadows only
    const miScalar* visibleIntensity = nullptr; // null: rays see the light's colour unscaled
};

// Sets `result` and returns what the light shader returns.
bool finishLocalLight(LightFrame& frame, miState* state, const CommonLightParameters& common,
                      miScalar intensityFactor, const LocalLightEnd& end, miColor& result);

} // namespace kelo
