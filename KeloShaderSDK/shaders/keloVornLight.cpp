// The light shaders of the host application's light types. Each runs the
// light frame (keloLightFrame.h) around its own computation: its early exits,
// its light-space texture coordinate, its unshadowed colour and the LightData
// fields it hands to the material.
#include "shaders/keloVornLight.h"
#include "foundation/keloParameters.h"
#include "foundation/keloVectorMath.h"
#include "framework/keloUtilities.h"
#include "kelo/keloConstants.h"
#include "lights/keloLightFrame.h"
#include "lights/keloLightTerms.h"
#include "lights/keloSoftShadowSamplers.h"

#include <cmath>

namespace {

using kelo::describeLight;
using kelo::LightFrame;
using kelo::lightSpacePoint;
using kelo::readParameter;
using kelo::scaledColour;

// At or below this the ambient light's shading factor leaves no light.
constexpr miScalar fullyShaded = -1.0f;

// The ambient light's texture coordinate of light-space point p: an angle
// over the x axis, the elevation over the x-z plane, and z.
miVector ambientTextureCoordinate(const miVector& p) {
    const miScalar h = std::hypot(p.x, p.z);
    const miScalar u =
        std::fabs(p.x) < kelo::lightNearZero ? 0.5f : std::atan(p.y / p.x) / kelo::lightPi + 0.5f;
    const miScalar v = h < kelo::lightNearZero ? 0.5f : std::atan(p.y / h) / kelo::lightPi + 0.5f;
    return {u, v, p.z};
}

bool ambientLight(miColor* result, miState* state, const AmbientLightParameters& paras) {
    LightFrame frame(state, "vorn_ambientlight(): Internal state error.");
    if (!frame.ready()) {
        return false;
    }
    frame.setTextureCoordinate(ambientTextureCoordinate(lightSpacePoint(state, state->point)));
    frame.beginParameterEvaluation();
    const miScalar c = frame.lightData().flipped != 0 ? -state->dot_nd : state->dot_nd;
    const miScalar f = readParameter(state, paras.ambientShade) * (c - 1.0f);
    miScalar intensityFactor = 0.0f;
    *result = VORN_BLACK;
    if (f > fullyShaded) {
        intensityFactor = (f + 1.0f) * readParameter(state, paras.intensity);
        *result = scaledColour(readParameter(state, paras.colour), intensityFactor);
    }
    frame.shadeShadows(
        *result, kelo::lightShadowParameters(paras, nullptr, &paras.lightRadius, kelo::traceSoftShadowDisc),
        intensityFactor);
    describeLight(frame.lightData(), true, 0, 0);
    // Materials add an ambient light without a direction of its own.
    state->dir = {0.0f, 0.0f, -1.0f};
    state->dot_nd = -state->normal.z;
    return frame.finish();
}

// With useLightPosition: the point lies beyond the plane through the light's
// origin across its direction.
bool behindLightPlane(miState* state, const DirectionalLightParameters& paras) {
    if (!readParameter(state, paras.useLightPosition)) {
        return false;
    }
    const miVector origin{0.0f, 0.0f, 0.0f};
    miVector lightOrigin{};
    mi_point_from_light(state, &lightOrigin, &origin);
    using kelo::operator-;
    return kelo::dot(lightOrigin - state->point, state->dir) > 0.0f;
}

bool directionalLight(miColor* result, miState* state, const DirectionalLightParameters& paras) {
    LightFrame frame(state, "vorn_directionallight(): Internal state error.");
    if (!frame.ready() || behindLightPlane(state, paras)) {
        return false;
    }
    frame.setTextureCoordinate(lightSpacePoint(state, state->point));
    frame.beginParameterEvaluation();
    const CommonLightParameters& common = paras.common;
    const miScalar intensity = readParameter(state, common.intensity);
    *result = scaledColour(readParameter(state, common.colour), intensity);
    frame.shadeShadows(*result,
                       kelo::lightShadowParameters(common, &common.useDepthMapShadows, &paras.lightAngle,
                                                   kelo::traceSoftShadowAngle),
                       intensity);
    describeLight(frame.lightData(), false, readParameter(state, common.emitDiffuse),
                  readParameter(state, common.emitSpecular));
    return frame.finish();
}

// The default light gives way as soon as the state has two or more exclusive lights.
bool defaultLightGivesWay(miState* state) {
    miInteger count = 0;
    miTag* lights = nullptr;
    mi_exclusive_lightlist(&count, &lights, state);
    return count >= 2;
}

} // namespace

KELO_SHADER_VERSION(keloVornAmbientLight)
KELO_SHADER_VERSION(keloVornDirectionalLight)
KELO_SHADER_VERSION(keloVornDefaultLight)

KELO_SHADER(keloVornAmbientLight, miColor* result, miState* state, const AmbientLightParameters* paras) {
    return result != nullptr && paras != nullptr && ambientLight(result, state, *paras) ? miTRUE : miFALSE;
}

KELO_SHADER(keloVornDirectionalLight, miColor* result, miState* state,
            const DirectionalLightParameters* paras) {
    return result != nullptr && paras != nullptr && directionalLight(result, state, *paras) ? miTRUE
                                                                                            : miFALSE;
}

KELO_SHADER(keloVornDefaultLight, miColor* result, miState* state, const DirectionalLightParameters* paras) {
    if (result == nullptr || state == nullptr || paras == nullptr || defaultLightGivesWay(state)) {
        return miFALSE;
    }
    return directionalLight(result, state, *paras) ? miTRUE : miFALSE;
}
