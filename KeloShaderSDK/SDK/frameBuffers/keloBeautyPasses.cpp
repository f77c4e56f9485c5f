/*
 * Turns a colour or a factor into writes to the beauty and shadow passes. Both public functions
 * hand a value and a list of pass types to one helper, which calls the shared writer once per
 * type, in list order, with operation 1 to add and 2 to multiply.
 */
#include "frameBuffers/keloBeautyPasses.h"

#include "kelo/keloFrameBufferWriters.h"

#include <initializer_list>

namespace kelo {

namespace {

void writePasses(miState* state, FrameBufferRecord* records, const PassTypeTable* table, const miColor& value,
                 miInteger operation, std::initializer_list<miInteger> passTypes) {
    const miInteger noFlags = 0;
    const miScalar unit = 1.0f;
    const bool noShadow = false;
    for (const miInteger passType : passTypes) {
        writeColorToFrameBuffers(state, &value, records, table, &passType, &operation, &noFlags, &unit,
                                 &noShadow, nullptr);
    }
}

} // namespace

void addToBeautyPasses(miState* state, FrameBufferRecord* records, const PassTypeTable* table,
                       const miColor& value) {
    writePasses(state, records, table, value, 1, {PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW});
}

void scaleBeautyAndShadowPasses(miState* state, FrameBufferRecord* records, const PassTypeTable* table,
                                miScalar factor) {
    // Alpha is multiplied by 1, so a factor of 0.5 halves rgb and leaves alpha alone.
    writePasses(state, records, table, {factor, factor, factor, 1.0f}, 2,
                {PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW, PASS_SHADOW, PASS_SHADOW_LUMINANCE});
}

} // namespace kelo
