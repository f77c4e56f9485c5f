#include "keloLightFrame.h"

#include "keloBaseStateAccess.h"
#include "keloFrameBufferState.h"
#include "keloLightLoop.h"
#include "keloVornState.h"

namespace kelo {

LightFrame::LightFrame(miState* state, const char* missingStateMessage)
    : state_(state), base_(fetchVornBaseState(state)) {
    if (base_ == nullptr) {
        keloWarning(missingStateMessage);
        return;
    }
    recordCount_ = getFrameBufferInfo(state, nullptr, &records_);
    setupLightContributions(recordCount_, records_, state);
}

LightFrame::~LightFrame() {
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
    if (textureEntry_ == nullptr) {
        textureEntry_ = &state_->texList[0];
        savedTextureEntry_ = *textureEntry_;
    }
    *textureEntry_ = coordinate;
}

void LightFrame::beginParameterEvaluation() {
    if ((base_->flags & VORN_BIT_NOAF) == 0) {
        base_->flags |= VORN_BIT_NOAF;
        flagSetHere_ = true;
    }
}

void LightFrame::shadeShadows(miColor& result, const LightShadowParameters& shadow,
                              miScalar intensityFactor) {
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

} // namespace kelo
