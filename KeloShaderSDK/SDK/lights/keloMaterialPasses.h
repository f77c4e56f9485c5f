// The pass writes of a material that runs its own light loop: the records of
// the sample (none when the state has none), written with the material's write
// triple, and the light-loop calls around one light's samples.
#pragma once

#include "frameBuffers/keloFrameBufferState.h"
#include "kelo/keloLightLoop.h"

namespace kelo {

template <typename M> class MaterialPasses {
  public:
    MaterialPasses(const M& material, miState* state) : material_(material), state_(state) {
        count_ = getFrameBufferInfo(state, &table_, &records_);
        if (count_ == 0 || table_ == nullptr || records_ == nullptr) {
            count_ = 0;
            table_ = nullptr;
            records_ = nullptr;
        }
    }

    // Records to write, and a write operation that writes.
    bool writes() const { return count_ > 0 && material_.writeOperation != 0; }

    void color(PassType type, const miColor& value, bool shadow = false,
               const miColor* reference = nullptr) const {
        if (count_ > 0) {
            material_.writeColorToFrameBuffers(state_, records_, table_, value, type, shadow, reference);
        }
    }
    // The colour's r, g, b with alpha 1.
    void opaque(PassType type, const miColor& value, bool shadow = false,
                const miColor* reference = nullptr) const {
        color(type, miColor{value.r, value.g, value.b, 1.0f}, shadow, reference);
    }
    void scalar(PassType type, miScalar value, bool shadow = false,
                const miColor* reference = nullptr) const {
        if (count_ > 0) {
            material_.writeScalarToFrameBuffers(state_, records_, table_, value, type, shadow, reference);
        }
    }

    void beginLight() const { sampleLightBegin(count_, records_); }
    void afterSample(const miColor& lightColor, miTag light) const {
        handleNonKeloLights(count_, records_, &lightColor, light, state_);
    }
    void endLight(miInteger samples) const {
        sampleLightEnd(state_, count_, records_, samples, &material_.writeOperation, &material_.writeFlags,
                       &material_.writeFactor);
    }

  private:
    const M& material_;
    miState* state_;
    miUint count_ = 0;
    PassTypeTable* table_ = nullptr;
    FrameBufferRecord* records_ = nullptr;
};

} // namespace kelo
