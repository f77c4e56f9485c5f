#include "keloFrameBufferWriters.h"

#include "keloColorMath.h"
#include "keloFrameBufferLevels.h"

#include <cstring>

using kelo::operator-;

namespace {

enum class ValueKind { Scalar, Vector, Color };

// A pass value as up to four channels.
struct PassValue {
    ValueKind kind;
    int channelCount;
    float channels[4];
};

PassValue scalarValue(const miScalar* value) {
    return {ValueKind::Scalar, 1, {value != nullptr ? *value : 0.0f, 0.0f, 0.0f, 0.0f}};
}

PassValue vectorValue(const miVector* value) {
    const miVector v = value != nullptr ? *value : miVector{0.0f, 0.0f, 0.0f};
    return {ValueKind::Vector, 3, {v.x, v.y, v.z, 0.0f}};
}

PassValue colorValue(const miColor* value) {
    const miColor c = value != nullptr ? *value : miColor{0.0f, 0.0f, 0.0f, 0.0f};
    return {ValueKind::Color, 4, {c.r, c.g, c.b, c.a}};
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
void multiplyByLight(PassValue& value, const miColor& light) {
    if (value.kind == ValueKind::Scalar) {
        value.channels[0] *= kelo::luminance(light);
        return;
    }
    const float factors[4] = {light.r, light.g, light.b, light.a};
    for (int i = 0; i < value.channelCount; ++i) {
        value.channels[i] *= factors[i];
    }
}

void applyShadow(PassValue& value, const FrameBufferRecord& record, const bool* shadow,
                 const miColor* const* shadowReference) {
    if (shadow != nullptr && *shadow) {
        multiplyByLight(value, shadowLight(record, shadowReference));
    }
}

void combine(miColor& target, const PassValue& value, miInteger operation) {
    float channels[4];
    std::memcpy(channels, &target, sizeof channels);
    for (int i = 0; i < value.channelCount; ++i) {
        if (operation == 2) {
            channels[i] *= value.channels[i];
        } else if (operation == 3) {
            channels[i] = value.channels[i];
        } else {
            channels[i] += value.channels[i];
        }
    }
    std::memcpy(&target, channels, sizeof channels);
}

int writeValue(miState* state, PassValue value, FrameBufferRecord* record, const miInteger* writeOperation,
               const miInteger* writeFlags, const miScalar* writeFactor, const bool* shadow,
               const miColor* const* shadowReference) {
    const miInteger operation = writeOperation != nullptr ? *writeOperation : 0;
    if (operation == 0) {
        return 1;
    }
    if (record == nullptr) {
        return 0;
    }
    if ((record->flags & FB_WRITES_SKIPPED) != 0) {
        return 1;
    }
    FrameBufferLevel* level = kelo::levelAtDepth(state, *record);
    if (level == nullptr || (level->flags & LEVEL_CLOSED) != 0 || state->type == miRAY_ENVIRONMENT) {
        return 0;
    }
    if (writeFlags != nullptr && (*writeFlags & 1) != 0 && writeFactor != nullptr) {
        for (float& channel : value.channels) {
            channel *= *writeFactor;
        }
    }
    applyShadow(value, *record, shadow, shadowReference);
    combine(level->value, value, operation);
    return 1;
}

int accumulateValue(PassValue value, FrameBufferRecord* record, const bool* shadow,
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

void writeTypeValue(miState* state, const PassValue& value, FrameBufferRecord* records,
                    const PassTypeTable* table, const miInteger* passType, const miInteger* writeOperation,
                    const miInteger* writeFlags, const miScalar* writeFactor, const bool* shadow,
                    const miColor* const* shadowReference) {
    const PassTypeRange range = recordsOfType(table, passType);
    if (!typeWritesAllowed(records, range, writeOperation)) {
        return;
    }
    for (miInteger k = range.first; k < range.first + range.count; ++k) {
        if ((records[0].flags & FB_IN_LIGHT_LOOP) != 0) {
            accumulateValue(value, &records[k], shadow, shadowReference);
        } else {
            writeValue(state, value, &records[k], writeOperation, writeFlags, writeFactor, shadow,
                       shadowReference);
        }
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
