// The samples of one ray, sorted by distance and integrated front to back:
// engine pairs carry a step's colour and transparency, material pairs an
// emission and an extinction density that hold between them, and points thin
// layers. Overlapping volumes add their densities.
#pragma once

#include "kelo/keloVolumeRecords.h"

namespace kelo::volumes {

// Receives each integrated segment and each point layer for the volume passes.
class VolumePassSink {
  public:
    virtual void write(const miColor& color, const miColor& glow, const miColor& transparency,
                       const VolumePrimitive* primitive) = 0;

  protected:
    ~VolumePassSink() = default;
};

struct VolumeIntegral {
    miColor color{0.0f, 0.0f, 0.0f, 0.0f};
    miColor glow{0.0f, 0.0f, 0.0f, 0.0f};
    miColor matte{1.0f, 1.0f, 1.0f, 1.0f}; // red -1e6: the volume has no matte
    miColor transparency{1.0f, 1.0f, 1.0f, 1.0f};
};

// Ascending `t`, in place, over samples[first..last].
void sortVolumeSamples(VolumeSample* samples, long first, long last);

// The samples (in push order, converted and sorted in place) integrated into
// colour, glow, matte and transparency. `open` is working storage for `count`
// primitive pointers.
VolumeIntegral integrateSamples(VolumeSample* samples, miUint count, const VolumePrimitive** open,
                                VolumePassSink& passes);

// The transmission of the samples (converted and sorted in place).
miColor shadowTransmittance(VolumeSample* samples, miUint count);

} // namespace kelo::volumes
