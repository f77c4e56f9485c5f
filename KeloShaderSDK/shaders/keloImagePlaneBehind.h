// The passes of what lies behind an image plane. The plane traces the ray
// behind itself at its own trace depth, so the shading engines that ray
// reaches prepare and hand up the plane's own levels. Around the ray the
// plane's levels are set aside; afterwards each is the plane's again, and an
// open one takes its share of what the ray behind handed up (of the colour it
// saw, in the beauty passes, when it hit nothing). The plane's own colour and
// what lies behind it so reach the passes once each.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

namespace kelo {

class ImagePlaneLevels {
  public:
    explicit ImagePlaneLevels(miState* state);
    ~ImagePlaneLevels();
    ImagePlaneLevels(const ImagePlaneLevels&) = delete;
    ImagePlaneLevels& operator=(const ImagePlaneLevels&) = delete;

    // False when the renderer's heap had no room to set the levels aside; no
    // ray may then be traced behind the plane.
    bool setAside() const { return count_ == 0 || saved_ != nullptr; }

    // Puts the plane's levels back with `share` of what the ray behind brought
    // (`behind`, its colour).
    void takeShareOfBehind(miScalar share, const miColor& behind) const;

  private:
    struct SavedLevel {
        FrameBufferLevel level;
        bool hasLevel;
    };

    miColor broughtBy(miUint k, const FrameBufferLevel& behindLevel, const miColor& behind,
                      bool nothing) const;

    miState* state_;
    PassTypeTable* table_ = nullptr;
    FrameBufferRecord* records_ = nullptr;
    miUint count_ = 0;
    SavedLevel* saved_ = nullptr;
};

} // namespace kelo
