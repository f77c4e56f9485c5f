// Writers of pass values into the frame-buffer records. A write goes to the
// record's level for the current trace depth and is combined with the write
// operation (0 none, 2 multiply, 3 replace, anything else add); write flags
// bit 0 scales the value by the write factor, and with the shadow flag the
// value is multiplied by the record's light colour (or by shadow reference
// minus light colour). Inside a material's light loop (record 0 flag 0x400)
// the per-type writers add to the per-light sums instead.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_shader_api.h"

// Single record. Return 1 when written or when there is nothing to write (write
// operation 0, writes skipped), 0 when the level is closed, the ray is an
// environment ray or the depth has no level.
KELO_C_EXPORT int writeScalarToFrameBuffer(miState* state, const miScalar* value, FrameBufferRecord* record,
                                           const miInteger* writeOperation, const miInteger* writeFlags,
                                           const miScalar* writeFactor, const bool* shadow,
                                           const miColor* const* shadowReference);
KELO_C_EXPORT int writeColorToFrameBuffer(miState* state, const miColor* value, FrameBufferRecord* record,
                                          const miInteger* writeOperation, const miInteger* writeFlags,
                                          const miScalar* writeFactor, const bool* shadow,
                                          const miColor* const* shadowReference);
KELO_C_EXPORT int writeVectorToFrameBuffer(miState* state, const miVector* value, FrameBufferRecord* record,
                                           const miInteger* writeOperation, const miInteger* writeFlags,
                                           const miScalar* writeFactor, const bool* shadow,
                                           const miColor* const* shadowReference);

// Every record of one PassType.
KELO_C_EXPORT void writeScalarToFrameBuffers(miState* state, const miScalar* value,
                                             FrameBufferRecord* records, const PassTypeTable* table,
                                             const miInteger* passType, const miInteger* writeOperation,
                                             const miInteger* writeFlags, const miScalar* writeFactor,
                                             const bool* shadow, const miColor* const* shadowReference);
KELO_C_EXPORT void writeColorToFrameBuffers(miState* state, const miColor* value, FrameBufferRecord* records,
                                            const PassTypeTable* table, const miInteger* passType,
                                            const miInteger* writeOperation, const miInteger* writeFlags,
                                            const miScalar* writeFactor, const bool* shadow,
                                            const miColor* const* shadowReference);

// The normal (internal space) into every normal record, converted to the
// record's vector space; written directly even inside a light loop.
KELO_C_EXPORT void writeNormalToFrameBuffers(miState* state, miVector normal, FrameBufferRecord* records,
                                             const PassTypeTable* table, const miInteger* writeOperation,
                                             const miInteger* writeFlags, const miScalar* writeFactor);

// Per-light sums inside a light sample; the write triple is applied later,
// when the light loop writes the averages. Return 1.
KELO_C_EXPORT int accumulateLightSampleScalar(miState* state, const miScalar* value,
                                              FrameBufferRecord* record, const bool* shadow,
                                              const miColor* const* shadowReference);
KELO_C_EXPORT int accumulateLightSampleColor(miState* state, const miColor* value, FrameBufferRecord* record,
                                             const bool* shadow, const miColor* const* shadowReference);
