/*
 * Wraps one light shader call around state it shares with the renderer. Construction fetches the
 * base state and has the records marked, later steps borrow a flag bit and a texture entry, and
 * the destructor gives both back. The shadow step leaves a result that finish() reads, so it has
 * to run first. Several methods go through base_ unchecked, so a frame that is not ready() must
 * not be used further.
 */
#include "lights/keloLightFrame.h"
#include "services/keloMessages.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloVectorMath.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "kelo/keloLightLoop.h"
#include "kelo/keloVornState.h"
#include "vorn/mi_shader_api.h"

namespace kelo {

LightFrame::LightFrame(miState* state, const char* missingStateMessage)
    : state_(state), base_(fetchVornBaseState(state)) {
    if (base_ == nullptr) {
        kelo::reportWarning(missingStateMessage);
        return;
    }
    recordCount_ = getFrameBufferInfo(state, nullptr, &records_);
    setupLightContributions(recordCount_, records_, state);
}

LightFrame::~LightFrame() {
    // flagSetHere_ is true only after beginParameterEvaluation() has gone through base_, so base_
    // needs no null test here.
    if (flagSetHere_) {
        base_->flags &= ~VORN_BIT_NOAF;
    }
    if (textureEntry_ != nullptr) {
        *textureEntry_ = savedTextureEntry_;
    }
}

void LightFrame::setTextureCoordinate(const miVector& coordinate) {
    if (state_->texList == nullptr || state_->textureCount < 1) {
        return;
    }
    // The entry is saved on the first call alone; saving again on a second call would make this
    // frame's own coordinate the one to restore.
    if (textureEntry_ == nullptr) {
        textureEntry_ = &state_->texList[0];
        savedTextureEntry_ = *textureEntry_;
    }
    *textureEntry_ = coordinate;
}

void LightFrame::beginParameterEvaluation() {
    // A bit that was set before this call stays set after the destructor.
    if ((base_->flags & VORN_BIT_NOAF) == 0) {
        base_->flags |= VORN_BIT_NOAF;
        flagSetHere_ = true;
    }
}

void LightFrame::shadeShadows(miColor& result, const LightShadowParameters& shadow,
                              miScalar intensityFactor) {
    // Both fields are written before the shadow block runs, because it overwrites `result` and may
    // replace the fraction.
    base_->lightData.shadowFraction = 0.0f;
    base_->lightData.unshadowedColour = result;
    tracedRayShadows_ =
        shadeLightShadows(state_, *base_, recordCount_, records_, result, shadow, intensityFactor);
}

bool LightFrame::finish() {
    if (!tracedRayShadows_) {
        state_->volume = 0;
    }
    return true;
}

bool LightFrame::finishSeenDirectly(miColor& result) {
    result.a = 1.0f;
    base_->glowSum = VORN_BLACK;
    base_->matte = VORN_WHITE;
    base_->transparency = VORN_BLACK;
    return true;
}

bool LightFrame::finishUnlitSide(miColor& result) {
    if (state_->type == miRAY_LIGHT) {
        return false;
    }
    result = {0.0f, 0.0f, 0.0f, 1.0f};
    return finishSeenDirectly(result);
}

namespace {

// The normal of the light's rectangle or disc shape in light space; false for
// any other shape or when the renderer does not answer.
bool areaShapeNormal(miState* state, miVector& normal) {
    miTag item = 0;
    miInteger kind = miLIGHT_AREA_NONE;
    if (!mi_query(miQ_INST_ITEM, state, state->lightInstance, &item) ||
        !mi_query(miQ_LIGHT_AREA, state, item, &kind)) {
        return false;
    }
    if (kind == miLIGHT_AREA_RECTANGLE) {
        miVector u{}, v{};
        if (!mi_query(miQ_LIGHT_AREA_R_EDGE_U, state, item, &u) ||
            !mi_query(miQ_LIGHT_AREA_R_EDGE_V, state, item, &v)) {
            return false;
        }
        // Not normalised: the caller tests just the sign of a dot product.
        normal = cross(u, v);
        return true;
    }
    return kind == miLIGHT_AREA_DISC && mi_query(miQ_LIGHT_AREA_D_NORMAL, state, item, &normal);
}

} // namespace

bool isBehindAreaLight(miState* state) {
    miVector normal{};
    if (!areaShapeNormal(state, normal)) {
        return false;
    }
    miVector internal{};
    mi_vector_from_light(state, &internal, &normal);
    const miScalar d = dot(internal, state->dir);
    // Edge-on, where d is 0, counts as behind for both kinds of ray. With normal and direction
    // both (0, 0, -1), d is 1: a light ray is in front, any other ray behind.
    return state->type == miRAY_LIGHT ? d <= 0.0f : d >= 0.0f;
}

} // namespace kelo
