/*
 * Copies what a continued ray would disturb on construction and writes it back on destruction.
 * Records and their levels go into memory from the renderer's heap, while the FrameBufferState and
 * four base-state accumulators are kept in the object itself. The caller must check taken() before
 * tracing, and the object must end at the trace depth where it began, as levels are looked up by
 * depth.
 */
#include "frameBuffers/keloPassContinuationSnapshot.h"

#include "foundation/keloBaseStateAccess.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "frameBuffers/keloFrameBufferState.h"

namespace kelo {

PassContinuationSnapshot::PassContinuationSnapshot(miState* state, FrameBufferState& fbState)
    : state_(state), fbState_(fbState), savedFbState_(fbState), base_(fetchVornBaseState(state)) {
    if (base_ != nullptr) {
        savedAccumulators_ = {base_->refractionRequest, base_->glowSum, base_->matte, base_->transparency};
    }
    count_ = getFrameBufferInfo(state, nullptr, &records_);
    saveRecords();
}

PassContinuationSnapshot::~PassContinuationSnapshot() {
    if (saved_ != nullptr) {
        restoreRecords();
        mi_mem_int_release(__FILE__, __LINE__, saved_);
    }
    // Put back even when no record copy exists, as are the accumulators below.
    fbState_ = savedFbState_;
    if (base_ != nullptr) {
        base_->refractionRequest = savedAccumulators_.refractionRequest;
        base_->glowSum = savedAccumulators_.glowSum;
        base_->matte = savedAccumulators_.matte;
        base_->transparency = savedAccumulators_.transparency;
    }
}

void PassContinuationSnapshot::saveRecords() {
    if (count_ == 0) {
        return;
    }
    saved_ = static_cast<SavedRecord*>(
        mi_mem_int_allocate(__FILE__, __LINE__, static_cast<size_t>(count_) * sizeof(SavedRecord)));
    for (miUint k = 0; saved_ != nullptr && k < count_; ++k) {
        const FrameBufferLevel* level = levelAtDepth(state_, records_[k]);
        saved_[k] = {records_[k], level != nullptr ? *level : FrameBufferLevel{}, level != nullptr};
    }
}

void PassContinuationSnapshot::restoreRecords() const {
    for (miUint k = 0; k < count_; ++k) {
        // The record goes first, because its level is then looked up through it.
        records_[k] = saved_[k].record;
        if (saved_[k].hasLevel) {
            *levelAtDepth(state_, records_[k]) = saved_[k].level;
        }
    }
}

} // namespace kelo
