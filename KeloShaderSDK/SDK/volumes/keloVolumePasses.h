// The volume's contributions to the frame-buffer passes. They are built in the
// level one trace depth below the state's (value handed up and accumulated
// opacity), front to back, and composited into the state's level at the end.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "volumes/keloVolumeGathering.h"
#include "volumes/keloVolumeIntegration.h"
#include "vorn/mi_state.h"

namespace kelo::volumes {

// A primitive's pass mask by its position in the engine's table.
struct VolumePassMasks {
    const VolumePrimitiveTable* primitives = nullptr;
    const VolumePassMask* masks = nullptr; // one per record
    const char* maskOf(const VolumePrimitive* p) const;
};

class VolumeLevelPasses final : public VolumePassSink {
  public:
    VolumeLevelPasses(miState* state, miUint count, FrameBufferRecord* records, const PassTypeTable* table,
                      const VolumePassMasks& masks)
        : state_(state), count_(records != nullptr && table != nullptr ? count : 0), records_(records),
          table_(table), masks_(masks) {}

    // Adds a segment or a layer behind what the levels already hold.
    void write(const miColor& color, const miColor& glow, const miColor& transparency,
               const VolumePrimitive* primitive) override;

    // The levels below the state's cleared, before the volume's samples.
    void clearLevelsBelow() const;
    // The level below composited over the state's level, with the background
    // showing through in the beauty passes when `withBackground`.
    void compositeLevels(bool withBackground, const miColor& background) const;

  private:
    bool inRange(miUint k, miInteger passType) const;

    miState* state_;
    miUint count_;
    FrameBufferRecord* records_;
    const PassTypeTable* table_;
    VolumePassMasks masks_;
};

} // namespace kelo::volumes
