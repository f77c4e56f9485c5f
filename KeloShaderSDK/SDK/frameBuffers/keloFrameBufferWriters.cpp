/*
 * Turns typed values into writes on frame-buffer records, either on one given record or on the
 * records of a pass type. The scalar, colour and vector entry points wrap their value as a
 * PassValue and hand it to shared templates, which write at the current level or add to the light
 * loop's sums. Those sums gather during the loop and writeLightSampleAverages writes them out, so
 * it has to come after the last accumulation. A missing write operation counts as 0, which means
 * no write.
 */
#include "kelo/keloFrameBufferWriters.h"

#include "frameBuffers/keloLightSampleAverages.h"
#include "frameBuffers/keloPassValues.h"

using kelo::operator*;

namespace {

using namespace kelo::passValues;

// The operation is tested before the record, so a call that has nothing to write returns 1 even
// with a null record, while 0 reports a real operation without a record. Otherwise the result is
// that of writeAtLevel.
template <ValueKind kind>
int writeValue(miState* state, PassValue<kind> value, FrameBufferRecord* record,
               const miInteger* writeOperation, const miInteger* writeFlags, const miScalar* writeFactor,
               const bool* shadow, const miColor* const* shadowReference) {
    const miInteger operation = writeOperation != nullptr ? *writeOperation : 0;
    if (operation == 0) {
        return 1;
    }
    if (record == nullptr) {
        return 0;
    }
    return writeAtLevel(value, *record, operation, levelIndexOf(state),
                        scalingFactor(writeFlags, writeFactor), shadow, shadowReference);
}

// The records of one pass type, or an empty range when the type is unknown or
// has none.
PassTypeRange recordsOfType(const PassTypeTable* table, const miInteger* passType) {
    if (table == nullptr || passType == nullptr || *passType < 0 || *passType >= PASS_TYPE_COUNT) {
        return {0, 0};
    }
    const PassTypeRange range = table->types[*passType];
    // A negative first or count becomes an empty range, which keeps the callers' loops from
    // starting below record 0.
    return range.first < 0 || range.count < 0 ? PassTypeRange{0, 0} : range;
}

// The first record of the array answers for all of them: FB_WRITES_SKIPPED is read from
// records[0], not from the first record of the range, so the flag has to be kept there whichever
// type is written. The null and count tests come first because they guard that read.
bool typeWritesAllowed(const FrameBufferRecord* records, const PassTypeRange& range,
                       const miInteger* writeOperation) {
    return records != nullptr && range.count > 0 && writeOperation != nullptr && *writeOperation != 0 &&
           (records[0].flags & FB_WRITES_SKIPPED) == 0;
}

template <ValueKind kind>
void writeTypeValue(miState* state, PassValue<kind> value, FrameBufferRecord* records,
                    const PassTypeTable* table, const miInteger* passType, const miInteger* writeOperation,
                    const miInteger* writeFlags, const miScalar* writeFactor, const bool* shadow,
                    const miColor* const* shadowReference) {
    const PassTypeRange range = recordsOfType(table, passType);
    if (!typeWritesAllowed(records, range, writeOperation)) {
        return;
    }
    const miInteger end = range.first + range.count;
    // Inside a light loop the value only joins the per-light sums. The operation merely has to be
    // non-zero here; its kind, the write flags and the factor are not passed on, and
    // writeLightSampleAverages takes its own set of them.
    if ((records[0].flags & FB_IN_LIGHT_LOOP) != 0) {
        for (miInteger k = range.first; k < end; ++k) {
            accumulateValue(value, &records[k], shadow, shadowReference);
        }
        return;
    }
    // Neither value depends on the record, so both are resolved once ahead of the loop. With first
    // 3 and count 2 the loop visits records 3 and 4.
    const long long levelIndex = levelIndexOf(state);
    const miScalar* factor = scalingFactor(writeFlags, writeFactor);
    for (miInteger k = range.first; k < end; ++k) {
        writeAtLevel(value, records[k], *writeOperation, levelIndex, factor, shadow, shadowReference);
    }
}

// Any value other than camera or object ends in world space. Source and result are separate
// variables, so a conversion does not overwrite the normal it is reading.
miVector normalInSpace(miState* state, const miVector& normal, miInteger vectorSpace) {
    miVector converted = normal;
    if (vectorSpace == VECTOR_SPACE_CAMERA) {
        mi_normal_to_camera(state, &converted, &normal);
    } else if (vectorSpace == VECTOR_SPACE_OBJECT) {
        mi_normal_to_object(state, &converted, &normal);
    } else {
        mi_normal_to_world(state, &converted, &normal);
    }
    return converted;
}

} // namespace

int writeScalarToFrameBuffer(miState* state, const miScalar* value, FrameBufferRecord* record,
                             const miInteger* writeOperation, const miInteger* writeFlags,
                             const miScalar* writeFactor, const bool* shadow,
                             const miColor* const* shadowReference) {
    return writeValue(state, scalarValue(value), record, writeOperation, writeFlags, writeFactor, shadow,
                      shadowReference);
}

int writeColorToFrameBuffer(miState* state, const miColor* value, FrameBufferRecord* record,
                            const miInteger* writeOperation, const miInteger* writeFlags,
                            const miScalar* writeFactor, const bool* shadow,
                            const miColor* const* shadowReference) {
    return writeValue(state, colorValue(value), record, writeOperation, writeFlags, writeFactor, shadow,
                      shadowReference);
}

int writeVectorToFrameBuffer(miState* state, const miVector* value, FrameBufferRecord* record,
                             const miInteger* writeOperation, const miInteger* writeFlags,
                             const miScalar* writeFactor, const bool* shadow,
                             const miColor* const* shadowReference) {
    return writeValue(state, vectorValue(value), record, writeOperation, writeFlags, writeFactor, shadow,
                      shadowReference);
}

void writeScalarToFrameBuffers(miState* state, const miScalar* value, FrameBufferRecord* records,
                               const PassTypeTable* table, const miInteger* passType,
                               const miInteger* writeOperation, const miInteger* writeFlags,
                               const miScalar* writeFactor, const bool* shadow,
                               const miColor* const* shadowReference) {
    writeTypeValue(state, scalarValue(value), records, table, passType, writeOperation, writeFlags,
                   writeFactor, shadow, shadowReference);
}

void writeColorToFrameBuffers(miState* state, const miColor* value, FrameBufferRecord* records,
                              const PassTypeTable* table, const miInteger* passType,
                              const miInteger* writeOperation, const miInteger* writeFlags,
                              const miScalar* writeFactor, const bool* shadow,
                              const miColor* const* shadowReference) {
    writeTypeValue(state, colorValue(value), records, table, passType, writeOperation, writeFlags,
                   writeFactor, shadow, shadowReference);
}

// Does not go through writeTypeValue, because each record names its own vector space and the value
// can therefore differ from record to record. There is no light-loop branch either: the normal is
// written at once even while FB_IN_LIGHT_LOOP is set.
void writeNormalToFrameBuffers(miState* state, miVector normal, FrameBufferRecord* records,
                               const PassTypeTable* table, const miInteger* writeOperation,
                               const miInteger* writeFlags, const miScalar* writeFactor) {
    const miInteger normalType = PASS_NORMAL;
    const PassTypeRange range = recordsOfType(table, &normalType);
    if (!typeWritesAllowed(records, range, writeOperation)) {
        return;
    }
    const bool noShadow = false;
    for (miInteger k = range.first; k < range.first + range.count; ++k) {
        const miVector converted = normalInSpace(state, normal, records[k].vectorSpace);
        writeVectorToFrameBuffer(state, &converted, &records[k], writeOperation, writeFlags, writeFactor,
                                 &noShadow, nullptr);
    }
}

// Adds to one record's sum without asking for a write operation or testing FB_IN_LIGHT_LOOP, so
// the caller decides when accumulation is due.
int accumulateLightSampleScalar(miState*, const miScalar* value, FrameBufferRecord* record,
                                const bool* shadow, const miColor* const* shadowReference) {
    return accumulateValue(scalarValue(value), record, shadow, shadowReference);
}

int accumulateLightSampleColor(miState*, const miColor* value, FrameBufferRecord* record, const bool* shadow,
                               const miColor* const* shadowReference) {
    return accumulateValue(colorValue(value), record, shadow, shadowReference);
}

namespace kelo {

void writeLightSampleAverages(miState* state, miUint count, FrameBufferRecord* records, miScalar perSample,
                              const miInteger* writeOperation, const miInteger* writeFlags,
                              const miScalar* writeFactor) {
    const miInteger operation = writeOperation != nullptr ? *writeOperation : 0;
    if (operation == 0 || records == nullptr) {
        return;
    }
    const long long levelIndex = levelIndexOf(state);
    const miScalar* factor = scalingFactor(writeFlags, writeFactor);
    for (miUint k = 0; k < count; ++k) {
        writeSampleAverage(records[k], perSample, operation, levelIndex, factor);
    }
}

} // namespace kelo
