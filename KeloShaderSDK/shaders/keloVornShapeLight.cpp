// The shape light: the shader of a light with a renderer area shape
// (rectangle, disc, sphere, cylinder or object). The renderer samples points on
// the shape and runs it once per sample; a ray that hits a visible shape sees
// the light. Flat shapes shine from their -z side only.
#include "shaders/keloVornShapeLight.h"
#include "foundation/keloParameters.h"
#include "foundation/keloVectorMath.h"
#include "framework/keloUtilities.h"
#include "kelo/keloConstants.h"
#include "lights/keloLightFrame.h"
#include "lights/keloLightTerms.h"
#include "lights/keloLocalLight.h"

#include <cmath>

namespace {

using kelo::lightNearZero;
using kelo::lightPi;
using kelo::lightTwoPi;
using kelo::readParameter;

miInteger shapeKind(miState* state) {
    miTag item = 0;
    miInteger kind = miLIGHT_AREA_NONE;
    if (!mi_query(miQ_INST_ITEM, state, state->lightInstance, &item) ||
        !mi_query(miQ_LIGHT_AREA, state, item, &kind)) {
        return miLIGHT_AREA_NONE;
    }
    return kind;
}

// Flat shapes light the side their light-space -z faces.
bool onTheUnlitSide(miState* state, miInteger kind) {
    if (kind != miLIGHT_AREA_RECTANGLE && kind != miLIGHT_AREA_DISC) {
        return false;
    }
    const miVector facing{0.0f, 0.0f, -1.0f};
    miVector n{};
    mi_vector_from_light(state, &n, &facing);
    const miScalar d = kelo::dot(n, state->dir);
    return state->type == miRAY_LIGHT ? !(d > 0.0f) : !(d < 0.0f);
}

// An angle coordinate in [0, 1]; a quarter or three quarters where the
// divisor `x` of the angle vanishes.
miScalar angleCoordinate(miScalar y, miScalar x) {
    if (std::fabs(x) < lightNearZero) {
        return y > 0.0f ? 0.75f : 0.25f;
    }
    return std::atan2(y, x) / lightTwoPi + 0.5f;
}

// The texture coordinate of light-space point p on the shape; an object keeps
// the coordinate the state had on entry.
miVector shapeTextureCoordinate(miInteger kind, const miVector& p, const miState* state) {
    switch (kind) {
    case miLIGHT_AREA_RECTANGLE:
        return {p.x / 2.0f + 0.5f, p.y / 2.0f + 0.5f, 0.0f};
    case miLIGHT_AREA_DISC:
        return {std::hypot(p.x, p.y), angleCoordinate(p.y, p.x), 0.0f};
    case miLIGHT_AREA_SPHERE: {
        const miScalar h = std::hypot(p.x, p.z);
        return {std::fabs(p.z) < lightNearZero ? 0.5f : std::atan2(p.x, p.z) / lightTwoPi + 0.5f,
                h < lightNearZero ? 0.5f : std::atan2(p.y, h) / lightPi + 0.5f, 0.0f};
    }
    case miLIGHT_AREA_CYLINDER:
        return {p.x / 2.0f + 0.5f, angleCoordinate(p.y, p.z), 0.0f};
    case miLIGHT_AREA_OBJECT:
        if (state->texList != nullptr && state->textureCount > 0) {
            return {state->texList[0].x, state->texList[0].y, 0.0f};
        }
        return {0.0f, 0.0f, 0.0f};
    default:
        return {p.x, p.y, 0.0f};
    }
}

bool shapeLight(miColor* result, miState* state, const ShapeLightParameters& paras) {
    kelo::LightFrame frame(state, "vorn_shapelight(): Internal state error.");
    if (!frame.ready()) {
        return false;
    }
    const miInteger kind = shapeKind(state);
    if (onTheUnlitSide(state, kind)) {
        return frame.finishUnlitSide(*result);
    }
    // A light ray starts at the sampled point of the shape.
    const miVector& onShape = state->type == miRAY_LIGHT ? state->org : state->point;
    frame.setTextureCoordinate(shapeTextureCoordinate(kind, kelo::lightSpacePoint(state, onShape), state));
    frame.beginParameterEvaluation();
    const CommonLightParameters& common = paras.common;
    const miScalar intensity =
        kelo::decayedIntensity(readParameter(state, common.intensity), readParameter(state, paras.decayRate),
                               static_cast<miScalar>(state->dist));
    return kelo::finishLocalLight(frame, state, common, intensity, {nullptr, &paras.visibleIntensity},
                                  *result);
}

} // namespace

KELO_SHADER_VERSION(keloVornShapeLight)

KELO_SHADER(keloVornShapeLight, miColor* result, miState* state, const ShapeLightParameters* paras) {
    return result != nullptr && state != nullptr && paras != nullptr && shapeLight(result, state, *paras)
               ? miTRUE
               : miFALSE;
}
