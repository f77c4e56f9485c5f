// The record set-up a light of another library leaves undone: after each of
// its samples the records are marked from the light instance's pass mask and
// given the sample's colour, with nothing occluded beyond it. The mask is
// looked up at the light's first sample and kept for its others.
#pragma once

#include "frameBuffers/keloPassMask.h"
#include "kelo/keloFrameBufferTypes.h"

#include <optional>

namespace kelo {

// The pass mask of a light instance; without one (the caller is not a light
// shader) an error is reported and every record counts as contributing.
PassMask lightInstanceMask(miState* state, miTag lightInstance);

// Marks the records the mask names as those the light contributes to, and
// the light as set up.
void markLightContributions(miUint count, FrameBufferRecord* records, const PassMask& mask);

class ForeignLightSetUp {
  public:
    ForeignLightSetUp(miState* state, miTag lightInstance) : state_(state), lightInstance_(lightInstance) {}

    // handleNonKeloLights for one sample of the light: only a light that did
    // not set the records up itself is set up here.
    void afterSample(miUint count, FrameBufferRecord* records, const miColor& sampleColour) {
        if (records != nullptr && count > 0 && (records[0].flags & FB_LIGHT_NOT_SET_UP) != 0) {
            setUp(count, records, sampleColour);
        }
    }

  private:
    void setUp(miUint count, FrameBufferRecord* records, const miColor& sampleColour);

    miState* state_;
    miTag lightInstance_;
    std::optional<PassMask> mask_;
};

} // namespace kelo
