// The values the pass writers write and the steps of one write into a record:
// scaling, the shadow's light colour, the write operation at the state's
// level. Shared by the exported writers and the per-call pass records.
#pragma once

#include "foundation/keloColorMath.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "kelo/keloFrameBufferTypes.h"

namespace kelo::passValues {

enum class ValueKind { Scalar, Vector, Color };

// A pass value as up to four channels: r alone for a scalar, r, g, b for a
// vector, all four for a colour. The kind is part of the type, so that a value
// travels in registers.
template <ValueKind kind> struct PassValue { miColor channels; };

using ScalarValue = PassValue<ValueKind::Scalar>;
using VectorValue = PassValue<ValueKind::Vector>;
using ColorValue = PassValue<ValueKind::Color>;

inline ScalarValue scalarValue(const miScalar* value) {
    return {{value != nullptr ? *value : 0.0f, 0.0f, 0.0f, 0.0f}};
}

inline VectorValue vectorValue(const miVector* value) {
    const miVector v = value != nullptr ? *value : miVector{0.0f, 0.0f, 0.0f};
    return {{v.x, v.y, v.z, 0.0f}};
}

inline ColorValue colorValue(const miColor* value) {
    return {value != nullptr ? *value : miColor{0.0f, 0.0f, 0.0f, 0.0f}};
}

// The light colour a shadow-scaled value is multiplied by.
inline miColor shadowLight(const FrameBufferRecord& record, const miColor* const* shadowReference) {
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
    const miColor t = target;
    if constexpr (kind == ValueKind::Scalar) {
        target.r = op(t.r, c.r);
    } else if constexpr (kind == ValueKind::Vector) {
        target = {op(t.r, c.r), op(t.g, c.g), op(t.b, c.b), t.a};
    } else {
        target = {op(t.r, c.r), op(t.g, c.g), op(t.b, c.b), op(t.a, c.a)};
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
inline long long levelIndexOf(const miState* state) {
    if (state == nullptr || state->type == miRAY_ENVIRONMENT) {
        return -1;
    }
    const long long depth = kelo::traceDepth(state);
    return depth >= 0 && depth < kelo::levelsPerRecord(state) ? depth : -1;
}

inline FrameBufferLevel* openLevel(const FrameBufferRecord& record, long long levelIndex) {
    if (levelIndex < 0 || record.levels == nullptr) {
        return nullptr;
    }
    FrameBufferLevel* level = record.levels + levelIndex;
    return (level->flags & LEVEL_CLOSED) == 0 ? level : nullptr;
}

// The factor values are scaled by, or null when the write flags do not scale.
inline const miScalar* scalingFactor(const miInteger* writeFlags, const miScalar* writeFactor) {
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
inline int accumulateValue(PassValue<kind> value, FrameBufferRecord* record, const bool* shadow,
                           const miColor* const* shadowReference) {
    if (record != nullptr) {
        applyShadow(value, *record, shadow, shadowReference);
        combine(record->lightSampleSum, value, 1);
    }
    return 1;
}

// The end of a light loop for one record: its per-light sum times perSample,
// written without shadow scaling.
inline void writeSampleAverage(FrameBufferRecord& record, miScalar perSample, miInteger operation,
                               long long levelIndex, const miScalar* factor) {
    const miColor average = record.lightSampleSum * perSample;
    const bool noShadow = false;
    writeAtLevel(colorValue(&average), record, operation, levelIndex, factor, &noShadow, nullptr);
}

} // namespace kelo::passValues
