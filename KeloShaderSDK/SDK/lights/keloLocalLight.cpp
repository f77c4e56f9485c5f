/*
 * Finishes a local light along one of two paths chosen by the ray type. Both start from the colour
 * scaled by the intensity factor; only light rays go on to shadowing and the material description.
 */
#include "lights/keloLocalLight.h"

#include "foundation/keloParameters.h"
#include "lights/keloLightTerms.h"
#include "lights/keloSoftShadowSamplers.h"

namespace kelo {

bool finishLocalLight(LightFrame& frame, miState* state, const CommonLightParameters& common,
                      miScalar intensityFactor, const LocalLightEnd& end, miColor& result) {
    result = scaledColour(readParameter(state, common.colour), intensityFactor);
    // Any other ray type sees the light itself, so it leaves before shadows are traced or
    // LightData is written.
    if (state->type != miRAY_LIGHT) {
        result = scaledColour(result, readParameterOr(state, end.visibleIntensity, 1.0f));
        return frame.finishSeenDirectly(result);
    }
    // Without a radius the sampler stays null too, so the two are set or missing together.
    const SoftShadowSampler sampler = end.softShadowRadius != nullptr ? traceSoftShadowDisc : nullptr;
    frame.shadeShadows(
        result, lightShadowParameters(common, &common.useDepthMapShadows, end.softShadowRadius, sampler),
        intensityFactor);
    describeLight(frame.lightData(), false, readParameter(state, common.emitDiffuse),
                  readParameter(state, common.emitSpecular));
    return frame.finish();
}

} // namespace kelo
