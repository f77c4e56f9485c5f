// What a ray continued behind a surface for the render passes alone must leave
// as it found. The shading engines that the ray reaches work at the same trace
// depth as the surface it left: they prepare and hand up that depth's levels,
// set and clear the write-skip flags, reset the FrameBufferState and keep their
// own surface in the base state's accumulators. The snapshot takes all of that
// before the ray and puts it back when it goes out of scope.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "kelo/keloVornBaseState.h"
#include "vorn/mi_state.h"

namespace kelo {

class PassContinuationSnapshot {
  public:
    PassContinuationSnapshot(miState* state, FrameBufferState& fbState);
    ~PassContinuationSnapshot();
    PassContinuationSnapshot(const PassContinuationSnapshot&) = delete;
    PassContinuationSnapshot& operator=(const PassContinuationSnapshot&) = delete;

    // False when the renderer's heap had no room for the records; nothing is
    // then put back, so no ray may be traced.
    bool taken() const { return count_ == 0 || saved_ != nullptr; }

  private:
    // One record as it stood, with its level at the state's trace depth.
    struct SavedRecord {
        FrameBufferRecord record;
        FrameBufferLevel level;
        bool hasLevel;
    };

    // The base state's values that a shading engine sets for its own surface.
    struct SavedAccumulators {
        miUint refractionRequest;
        miColor glowSum;
        miColor matte;
        miColor transparency;
    };

    void saveRecords();
    void restoreRecords() const;

    miState* state_;
    FrameBufferState& fbState_;
    const FrameBufferState savedFbState_;
    VornBaseState* base_;
    SavedAccumulators savedAccumulators_{};
    FrameBufferRecord* records_ = nullptr;
    miUint count_ = 0;
    SavedRecord* saved_ = nullptr;
};

} // namespace kelo
