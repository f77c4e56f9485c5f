// The per-light sums of a material's light loop written out at its end.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_shader_api.h"

namespace kelo {

// The end of a light loop: each record's per-light sum times perSample written
// with the write triple, the level and the triple resolved once for all records.
void writeLightSampleAverages(miState* state, miUint count, FrameBufferRecord* records, miScalar perSample,
                              const miInteger* writeOperation, const miInteger* writeFlags,
                              const miScalar* writeFactor);

} // namespace kelo
