#include "frameBuffers/keloBeautyPasses.h"

#include "kelo/keloFrameBufferWriters.h"

#include <initializer_list>

namespace kelo {

namespace {

void writeBeautyPasses(miState* state, FrameBufferRecord* records, const PassTypeTable* table,
                       const miColor& value, miInteger operation) {
    const miInteger noFlags = 0;
    const miScalar unit = 1.0f;
    const bool noShadow = false;
    for (const miInteger passType : {PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW}) {
        writeColorToFrameBuffers(state, &value, records, table, &passType, &operation, &noFlags, &unit,
                                 &noShadow, nullptr);
    }
}

} // namespace

void addToBeautyPasses(miState* state, FrameBufferRecord* records, const PassTypeTable* table,
                       const miColor& value) {
    writeBeautyPasses(state, records, table, value, 1);
}

void scaleBeautyPasses(miState* state, FrameBufferRecord* records, const PassTypeTable* table,
                       miScalar factor) {
    writeBeautyPasses(state, records, table, {factor, factor, factor, 1.0f}, 2);
}

} // namespace kelo
