// The frame-buffer records one material call writes, with what every write
// needs resolved once for the call: the level of the state's trace depth and
// the material's write operation and scaling factor. Inside a light loop the
// records also keep which pass types the light's samples reached, so that the
// loop's end averages those records only, wherever the others' zero averages
// would change nothing.
#pragma once

#include "frameBuffers/keloPassValues.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

#include <cstdint>

namespace kelo {

// The material's write triple, as its parameter block begins.
struct WriteTriple {
    miInteger operation = 0; // 0 none, 2 multiply, 3 replace, anything else add
    miInteger flags = 0;     // bit 0: scale by factor
    miScalar factor = 1.0f;
};

class PassRecords {
  public:
    // The records of getFrameBufferInfo for the call on `state`.
    PassRecords(miState* state, miUint count, PassTypeTable* table, FrameBufferRecord* records,
                const WriteTriple& write)
        : state_(state), count_(records != nullptr && table != nullptr ? count : 0), table_(table),
          records_(records), write_(write) {
        if (count_ > 0) {
            factor_ = passValues::scalingFactor(&write_.flags, &write_.factor);
            levelIndex_ = passValues::levelIndexOf(state);
        }
    }
    // The scaling factor points into the object itself.
    PassRecords(const PassRecords&) = delete;
    PassRecords& operator=(const PassRecords&) = delete;

    miUint count() const { return count_; }
    PassTypeTable* table() const { return table_; }
    FrameBufferRecord* records() const { return records_; }
    // Records to write and a write operation that writes.
    bool writes() const { return count_ > 0 && write_.operation != 0; }

    // The per-type writers (writeColorToFrameBuffers, writeScalarToFrameBuffers)
    // without a shadow reference.
    void writeColor(PassType type, const miColor& value, bool shadow) {
        write(type, passValues::colorValue(&value), shadow);
    }
    void writeScalar(PassType type, miScalar value, bool shadow) {
        write(type, passValues::scalarValue(&value), shadow);
    }

    // sampleLightBegin and sampleLightEnd around one light's samples; without
    // records they do nothing.
    void beginLightSamples() {
        if (count_ > 0) {
            enterLightLoop();
        }
    }
    void endLightSamples(int sampleCount) {
        if (count_ > 0) {
            leaveLightLoop(sampleCount);
        }
    }

  private:
    // getFrameBufferInfo has checked that every type's records lie within the
    // records, so the table's ranges index them as they stand.
    template <typename Value> void write(PassType type, const Value& value, bool shadow) {
        if (!writes() || (records_[0].flags & FB_WRITES_SKIPPED) != 0) {
            return;
        }
        const PassTypeRange range = table_->types[type];
        FrameBufferRecord* const first = records_ + range.first;
        FrameBufferRecord* const end = first + range.count;
        if ((records_[0].flags & FB_IN_LIGHT_LOOP) != 0) {
            reach(type, range);
            for (FrameBufferRecord* record = first; record < end; ++record) {
                passValues::accumulateValue(value, record, &shadow, nullptr);
            }
            return;
        }
        for (FrameBufferRecord* record = first; record < end; ++record) {
            passValues::writeAtLevel(value, *record, write_.operation, levelIndex_, factor_, &shadow,
                                     nullptr);
        }
    }

    // The type's records take their first sample of the light loop: their
    // sums start from zero.
    void reach(PassType type, const PassTypeRange& range) {
        const uint64_t bit = uint64_t{1} << static_cast<unsigned>(type);
        if ((reachedTypes_ & bit) == 0 && range.count > 0) {
            reachedTypes_ |= bit;
            clearSums(range.first, range.count);
        }
    }
    void clearSums(miInteger first, miInteger count) {
        for (FrameBufferRecord* record = records_ + first; record < records_ + first + count; ++record) {
            record->lightSampleSum = miColor{0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
    void enterLightLoop();
    void leaveLightLoop(int sampleCount);
    bool zeroAverageChangesNothing() const;
    void writeReachedAverages(miScalar perSample);

    miState* state_;
    miUint count_;
    PassTypeTable* table_;
    FrameBufferRecord* records_;
    WriteTriple write_;
    const miScalar* factor_ = nullptr; // write_.factor when the flags scale, else null
    long long levelIndex_ = -1;        // the level the state's writes go to, -1 for none
    uint64_t reachedTypes_ = 0;        // bit t: pass type t received a sample in this light loop
};

} // namespace kelo
