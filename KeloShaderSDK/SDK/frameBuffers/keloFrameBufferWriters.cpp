#include "kelo/keloFrameBufferWriters.h"

#include "foundation/keloColorMath.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "frameBuffers/keloLightSampleAverages.h"

using kelo::operator-;
using kelo::operator*;

namespace {

enum class ValueKind { Scalar, Vector, Color };

// A pass value as up to four channels: r alone for a scalar, r, g, b for a
// vector, all four for a colour. The kind is part of the type, so that a value
// travels in registers.
template <ValueKind kind> struct PassValue { miColor channels; };

using ScalarValue = PassValue<ValueKind::Scalar>;
using VectorValue = PassValue<ValueKind::Vector>;
using ColorValue = PassValue<ValueKind::Color>;

ScalarValue scalarValue(const miScalar* value) {
    return {{value != nullptr ? *value : 0.0f, 0.0f, 0.0f, 0.0f}};
}

VectorValue vectorValue(const miVector* value) {
    const miVector v = value != nullptr ? *value : miVector{0.0f, 0.0f, 0.0f};
    return {{v.x, v.y, v.z, 0.0f}};
}

ColorValue colorValue(const miColor* value) {
    return {value != nullptr ? *value : miColor{0.0f, 0.0f, 0.0f, 0.0f}};
}

// The light colour a shadow-scaled value is multiplied by.
miColor shadowLight(const FrameBufferRecord& record, const miColor* const* shadowReference) {
    const miColor* reference = shadowReference != nullptr ? *shadowReference : nullptr;
    if (reference == nullptr) {
        return record.passLightColor;
    }
    return *reference - record.passLightColor;
}

// Scalars take the light's luminance, vectors its colour channels, colours all
// four channels.
template <ValueKind kind> inline void multiplyByLight(PassValue<kind>& value, const miColor& light) {
    miColor& c = value.channels;
    if constexpr (kind == ValueKind::Scalar) {
        c.r *= kelo::luminance(light);
        return;
    }
    c.r *= light.r;
    c.g *= light.g;
    c.b *= light.b;
    if constexpr (kind == ValueKind::Color) {
        c.a *= light.a;
    }
}

template <ValueKind kind>
inline void applyShadow(PassValue<kind>& value, const FrameBufferRecord& record, const bool* shadow,
                        const miColor* const* shadowReference) {
    if (shadow != nullptr && *shadow) {
        multiplyByLight(value, shadowLight(record, shadowReference));
    }
}

// The value's channels combined into the colour's in place: r alone for a
// scalar, r, g, b for a vector, all four for a colour.
template <ValueKind kind, typename Operation>
inline void combineChannels(miColor& target, const PassValue<kind>& value, Operation op) {
    const miColor& c = value.channels;
    target.r = op(target.r, c.r);
    if constexpr (kind == ValueKind::Scalar) {
        return;
    }
    target.g = op(target.g, c.g);
    target.b = op(target.b, c.b);
    if constexpr (kind == ValueKind::Color) {
        target.a = op(target.a, c.a);
    }
}

template <ValueKind kind>
inline void combine(miColor& target, const PassValue<kind>& value, miInteger operation) {
    if (operation == 2) {
        combineChannels(target, value, [](float a, float b) { return a * b; });
    } else if (operation == 3) {
        combineChannels(target, value, [](float, float b) { return b; });
    } else {
        combineChannels(target, value, [](float a, float b) { return a + b; });
    }
}

// The level index the writes of a state go to: its trace depth, or -1 when its
// writes go nowhere (no state, an environment ray, a depth without a level).
long long levelIndexOf(const miState* state) {
    if (state == nullptr || state->type == miRAY_ENVIRONMENT) {
        return -1;
    }
    const long long depth = kelo::traceDepth(state);
    return depth >= 0 && depth < kelo::levelsPerRecord(state) ? depth : -1;
}

FrameBufferLevel* openLevel(const FrameBufferRecord& record, long long levelIndex) {
    if (levelIndex < 0 || record.levels == nullptr) {
        return nullptr;
    }
    FrameBufferLevel* level = record.levels + levelIndex;
    return (level->flags & LEVEL_CLOSED) == 0 ? level : nullptr;
}

// The factor values are scaled by, or null when the write flags do not scale.
const miScalar* scalingFactor(const miInteger* writeFlags, const miScalar* writeFactor) {
    return writeFlags != nullptr && (*writeFlags & 1) != 0 ? writeFactor : nullptr;
}

template <ValueKind kind> inline void scale(PassValue<kind>& value, const miScalar* factor) {
    if (factor != nullptr) {
        value.channels = value.channels * *factor;
    }
}

// A write of the given operation into the record's level at levelIndex.
template <ValueKind kind>
inline int writeAtLevel(PassValue<kind> value, FrameBufferRecord& record, miInteger operation,
                        long long levelIndex, const miScalar* factor, const bool* shadow,
                        const miColor* const* shadowReference) {
    if ((record.flags & FB_WRITES_SKIPPED) != 0) {
        return 1;
    }
    FrameBufferLevel* level = openLevel(record, levelIndex);
    if (level == nullptr) {
        return 0;
    }
    scale(value, factor);
    applyShadow(value, record, shadow, shadowReference);
    combine(level->value, value, operation);
    return 1;
}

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

template <ValueKind kind>
inline int accumulateValue(PassValue<kind> value, FrameBufferRecord* record, const bool* shadow,
                           const miColor* const* shadowReference) {
    if (record != nullptr) {
        applyShadow(value, *record, shadow, shadowReference);
        combine(record->lightSampleSum, value, 1);
    }
    return 1;
}

// The records of one pass type, or an empty range when the type is unknown or
// has none.
PassTypeRange recordsOfType(const PassTypeTable* table, const miInteger* passType) {
    if (table == nullptr || passType == nullptr || *passType < 0 || *passType >= PASS_TYPE_COUNT) {
        return {0, 0};
    }
    const PassTypeRange range = table->types[*passType];
    return range.first < 0 || range.count < 0 ? PassTypeRange{0, 0} : range;
}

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
    if ((records[0].flags & FB_IN_LIGHT_LOOP) != 0) {
        for (miInteger k = range.first; k < end; ++k) {
            accumulateValue(value, &records[k], shadow, shadowReference);
        }
        return;
    }
    const long long levelIndex = levelIndexOf(state);
    const miScalar* factor = scalingFactor(writeFlags, writeFactor);
    for (miInteger k = range.first; k < end; ++k) {
        writeAtLevel(value, records[k], *writeOperation, levelIndex, factor, shadow, shadowReference);
    }
}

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
    const bool noShadow = false;
    for (miUint k = 0; k < count; ++k) {
        FrameBufferRecord& record = records[k];
        const miColor average = record.lightSampleSum * perSample;
        writeAtLevel(colorValue(&average), record, operation, levelIndex, factor, &noShadow, nullptr);
    }
}

} // namespace kelo
