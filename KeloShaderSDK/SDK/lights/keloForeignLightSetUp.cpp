#include "lights/keloForeignLightSetUp.h"

#include "services/keloMessages.h"

namespace {

constexpr miColor noColour{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor unoccluded{1.0f, 1.0f, 1.0f, 1.0f};

// Sets or clears the record's contribution bit; returns whether it is set.
bool markContribution(FrameBufferRecord& record, bool contributes) {
    record.flags = contributes ? record.flags | FB_LIGHT_CONTRIBUTES : record.flags & ~FB_LIGHT_CONTRIBUTES;
    return contributes;
}

// A record of a foreign light's sample. A shadow pass sees none of its colour,
// and nothing is occluded beyond that colour: no record keeps the transmission
// an earlier light left, and a shadow pass's shadowed light is the colour.
void setUpRecord(FrameBufferRecord& record, bool contributes, const miColor& colour) {
    const bool shadowPass = (record.flags & FB_SHADOW_PASS) != 0;
    const bool lit = markContribution(record, contributes) && !shadowPass;
    record.passLightColor = lit ? colour : noColour;
    record.shadowTransmission = shadowPass ? miColor{colour.r, colour.g, colour.b, 1.0f} : unoccluded;
}

} // namespace

namespace kelo {

PassMask lightInstanceMask(miState* state, miTag lightInstance) {
    if (lightInstance == 0) {
        reportError("setupLightContributions was called outside of a light shader.");
        return PassMask();
    }
    return PassMask::lookUp(state, lightInstance);
}

void markLightContributions(miUint count, FrameBufferRecord* records, const PassMask& mask) {
    for (miUint k = 0; k < count; ++k) {
        markContribution(records[k], mask.contains(static_cast<int>(k)));
    }
    records[0].flags &= ~FB_LIGHT_NOT_SET_UP;
}

// The light stays "not set up", so that each further sample is handled the
// same way. Its colour is already shadowed: with no unshadowed colour to
// subtract it from, a shadow pass sees none of it. A light instance without a
// mask contributes to every record.
void ForeignLightSetUp::setUp(miUint count, FrameBufferRecord* records, const miColor& sampleColour) {
    const miColor colour = sampleColour; // a copy the record stores cannot alias
    if (!mask_) {
        mask_.emplace(lightInstanceMask(state_, lightInstance_));
    }
    const PassMask& mask = *mask_;
    if (!mask.present()) {
        for (miUint k = 0; k < count; ++k) {
            setUpRecord(records[k], true, colour);
        }
        return;
    }
    for (miUint k = 0; k < count; ++k) {
        setUpRecord(records[k], mask.contains(static_cast<int>(k)), colour);
    }
}

} // namespace kelo
