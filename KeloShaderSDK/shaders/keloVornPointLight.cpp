// The point light: the light frame around a light at the origin of light
// space, with distance decay, a light profile, and the intensity the host's
// light fog sees along its ray in place of decay.
#include "shaders/keloVornPointLight.h"
#include "foundation/keloParameters.h"
#include "framework/keloUtilities.h"
#include "kelo/keloConstants.h"
#include "lights/keloLightFrame.h"
#include "lights/keloLightTerms.h"
#include "lights/keloLocalLight.h"

#include <algorithm>
#include <cmath>

namespace {

using kelo::readParameter;

// 1 - (1 - t)^(1 / order), squared; t itself for an order of 0, and where a
// negative order's power of 0 makes it infinite.
miScalar softenedFog(miScalar t, miInteger order) {
    if (order == 0) {
        return t;
    }
    const miScalar s = 1.0f - std::pow(1.0f - t, 1.0f / static_cast<miScalar>(order));
    const miScalar softened = s * s;
    return std::isfinite(softened) ? softened : t;
}

// The light fog's falloff at half the fog ray's length d within the fog radius
// r: 1 beyond the radius; none (0) where the radius leaves no falloff to
// compute (r and d both 0, or a negative span).
miScalar fogFalloff(miScalar d, miScalar r, miInteger fogType, miInteger decayRate) {
    if (d > r) {
        return 1.0f;
    }
    const miScalar span = r * r + r - d * d;
    if (!(span > 0.0f)) {
        return 0.0f;
    }
    miScalar t = d / span;
    switch (fogType) {
    case 0:
        return decayRate == 2 ? t * t : decayRate == 3 ? t * t * t : t;
    case 1:
        return decayRate <= 1 ? t * t : softenedFog(t, decayRate);
    case 2:
        t = std::min(t, 1.0f);
        return softenedFog(t, decayRate + 2);
    default:
        return t;
    }
}

miScalar pointIntensity(miState* state, const VornBaseState& base, const PointLightParameters& paras) {
    miScalar intensity = readParameter(state, paras.common.intensity);
    const miInteger decayRate = readParameter(state, paras.decayRate);
    if ((base.flags & VORN_BIT_ENVLIGHTFOG) == 0) {
        intensity = kelo::decayedIntensity(intensity, decayRate, static_cast<miScalar>(state->dist));
    } else {
        const miScalar d =
            state->parent != nullptr ? 0.5f * static_cast<miScalar>(state->parent->dist) : 0.0f;
        intensity *= fogFalloff(d, readParameter(state, paras.fogRadius), readParameter(state, paras.fogType),
                                decayRate) *
                     readParameter(state, paras.fogIntensity);
    }
    const miTag profile = readParameter(state, paras.lightProfile);
    if (profile != 0) {
        intensity *= mi_lightprofile_sample(state, profile, miTRUE);
    }
    return intensity;
}

bool pointLight(miColor* result, miState* state, const PointLightParameters& paras) {
    kelo::LightFrame frame(state, "vorn_pointlight(): Internal state error.");
    if (!frame.ready()) {
        return false;
    }
    if (kelo::isBehindAreaLight(state)) {
        return frame.finishUnlitSide(*result);
    }
    frame.setTextureCoordinate(kelo::azimuthTextureCoordinate(kelo::lightSpacePoint(state, state->point)));
    frame.beginParameterEvaluation();
    const miScalar intensity = pointIntensity(state, frame.base(), paras);
    return kelo::finishLocalLight(frame, state, paras.common, intensity, {&paras.lightRadius, nullptr},
                                  *result);
}

} // namespace

KELO_SHADER_VERSION(keloVornPointLight)

KELO_SHADER(keloVornPointLight, miColor* result, miState* state, const PointLightParameters* paras) {
    return result != nullptr && state != nullptr && paras != nullptr && pointLight(result, state, *paras)
               ? miTRUE
               : miFALSE;
}
