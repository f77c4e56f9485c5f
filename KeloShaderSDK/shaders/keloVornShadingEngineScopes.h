// Scoped changes of the shading engine that are put back when the scope ends:
// the writes skipped around the extra shaders, the shading-state preparation
// of the surface and the state of a transparent ray behind it.
#pragma once

#include "foundation/keloSavedValue.h"
#include "kelo/keloFrameBufferTypes.h"
#include "kelo/keloVornBaseState.h"
#include "vorn/mi_state.h"

namespace kelo {

// Skips the writes of every record for a scope. Inside an outer scope (an
// engine evaluated among another's extra shaders) it changes nothing, so it
// never ends the outer one.
class WritesSkipped {
  public:
    WritesSkipped(miUint count, FrameBufferRecord* records)
        : count_(count),
          records_(count != 0 && (records[0].flags & FB_WRITES_SKIPPED) == 0 ? records : nullptr) {
        setAll(true);
    }
    ~WritesSkipped() { setAll(false); }
    WritesSkipped(const WritesSkipped&) = delete;
    WritesSkipped& operator=(const WritesSkipped&) = delete;

  private:
    void setAll(bool skipped) {
        for (miUint k = 0; records_ != nullptr && k < count_; ++k) {
            records_[k].flags = skipped ? records_[k].flags | FB_WRITES_SKIPPED
                                        : records_[k].flags & ~static_cast<miUint>(FB_WRITES_SKIPPED);
        }
    }

    miUint count_;
    FrameBufferRecord* records_; // null when this scope set nothing
};

// The footprints and texture list (its pointer and its count) that the
// shading-state preparation changes, put back once the surface is shaded.
class ShadingStateSnapshot {
  public:
    ShadingStateSnapshot(miState* state, VornBaseState& base, miVector* texList)
        : state_(state), base_(base), texList_(texList), textureCount_(state->textureCount),
          textureFootprint_(base.textureFootprint), pixelFootprint_(base.pixelFootprint) {}

    void restore() const {
        base_.textureFootprint = textureFootprint_;
        base_.pixelFootprint = pixelFootprint_;
        state_->texList = texList_;
        state_->textureCount = textureCount_;
    }

  private:
    miState* state_;
    VornBaseState& base_;
    miVector* texList_;
    miInteger textureCount_;
    miVector textureFootprint_;
    miVector pixelFootprint_;
};

// The state as a transparent ray behind the surface needs it: the refraction
// level lowered (the renderer raises it again for the child), the refraction
// volume the current one, and optionally the frame-buffer state marking a ray
// traced for the passes only. Level and flags are put back afterwards.
class TransparentRayScope {
  public:
    TransparentRayScope(miState* state, FrameBufferState* frameBufferState, bool forPassesOnly)
        : level_(state->refractionLevel), frameBufferState_(frameBufferState),
          flags_(frameBufferState != nullptr ? frameBufferState->flags : 0) {
        --state->refractionLevel;
        state->refractionVolume = state->volume;
        if (forPassesOnly && frameBufferState != nullptr) {
            frameBufferState->flags |= FBS_TRACING_FOR_PASSES;
        }
    }
    ~TransparentRayScope() {
        if (frameBufferState_ != nullptr) {
            frameBufferState_->flags = flags_;
        }
    }
    TransparentRayScope(const TransparentRayScope&) = delete;
    TransparentRayScope& operator=(const TransparentRayScope&) = delete;

  private:
    kelo::SavedValue<miInteger> level_;
    FrameBufferState* frameBufferState_;
    miUint flags_;
};

} // namespace kelo
