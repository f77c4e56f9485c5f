/*
 * Keeps the plane's frame buffer levels intact while a ray is traced behind it. The constructor
 * copies each level and clears what a ray hands up, the caller traces, and takeShareOfBehind
 * restores the copies and adds the weighted result. The caller must check setAside before tracing.
 */
#include "shaders/keloImagePlaneBehind.h"

#include "foundation/keloColorMath.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "frameBuffers/keloFrameBufferState.h"

using kelo::operator*;
using kelo::operator+;

namespace {

constexpr miColor none{0.0f, 0.0f, 0.0f, 0.0f};

// The range is half open: first 4 and count 2 hold records 4 and 5. Widening keeps a signed first
// from being converted to unsigned.
bool isOfType(const PassTypeTable* table, miInteger type, miUint k) {
    const PassTypeRange& range = table->types[type];
    return static_cast<long long>(k) >= range.first &&
           static_cast<long long>(k) < static_cast<long long>(range.first) + range.count;
}

// A ray behind that reached no object brings only its colour.
bool hitNothing(const miState* state) {
    return state->child == nullptr || state->child->instance == 0;
}

} // namespace

namespace kelo {

ImagePlaneLevels::ImagePlaneLevels(miState* state) : state_(state) {
    count_ = getFrameBufferInfo(state, &table_, &records_);
    if (count_ == 0 || table_ == nullptr || records_ == nullptr) {
        // With no records setAside still holds, so the ray is traced and no pass is touched.
        count_ = 0;
        return;
    }
    saved_ = static_cast<SavedLevel*>(
        mi_mem_int_allocate(__FILE__, __LINE__, static_cast<size_t>(count_) * sizeof(SavedLevel)));
    for (miUint k = 0; saved_ != nullptr && k < count_; ++k) {
        FrameBufferLevel* level = levelAtDepth(state_, records_[k]);
        saved_[k] = {level != nullptr ? *level : FrameBufferLevel{}, level != nullptr};
        if (level != nullptr) {
            // Cleared so that a value left from before the ray cannot be taken for one it brought.
            level->passedValue = none;
            level->opacity = none;
        }
    }
}

// Frees the copies only; the levels themselves are put back by takeShareOfBehind.
ImagePlaneLevels::~ImagePlaneLevels() {
    if (saved_ != nullptr) {
        mi_mem_int_release(__FILE__, __LINE__, saved_);
    }
}

void ImagePlaneLevels::takeShareOfBehind(miScalar share, const miColor& behind) const {
    const bool nothing = hitNothing(state_);
    for (miUint k = 0; k < count_; ++k) {
        if (!saved_[k].hasLevel) {
            continue;
        }
        FrameBufferLevel& level = *levelAtDepth(state_, records_[k]);
        // Copied first, because the next line overwrites what the ray left.
        const FrameBufferLevel behindLevel = level;
        level = saved_[k].level;
        if ((level.flags & LEVEL_CLOSED) == 0) {
            // With a plane alpha of 0.75 the share is 0.25, so 0.8 from behind adds 0.2.
            level.value = level.value + broughtBy(k, behindLevel, behind, nothing) * share;
        }
    }
}

// What record k takes from behind the plane. The opacity and matte passes are
// left to the plane's shading engine, which records them for the plane whole.
miColor ImagePlaneLevels::broughtBy(miUint k, const FrameBufferLevel& behindLevel, const miColor& behind,
                                    bool nothing) const {
    if (isOfType(table_, PASS_OPACITY, k) || isOfType(table_, PASS_MATTE_OPACITY, k)) {
        return none;
    }
    if (!nothing) {
        return behindLevel.passedValue;
    }
    return isOfType(table_, PASS_BEAUTY, k) || isOfType(table_, PASS_BEAUTY_NO_SHADOW, k) ? behind : none;
}

} // namespace kelo
