#include "keloBeautyPasses.h"

#include "keloFrameBufferWriters.h"

#include <initializer_list>

namespace kelo {

void addToBeautyPasses(miState* state, FrameBufferRecord* records, const PassTypeTable* table,
                       const miColor& value) {
    const miInteger add = 1;
    const miInteger noFlags = 0;
    const miScalar unit = 1.0f;
    const bool noShadow = false;
    for (const miInteger passType : {PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW}) {
        writeColorToFrameBuffers(state, &value, records, table, &passType, &add, &noFlags, &unit, &noShadow,
                                 nullptr);
    }
}

} // namespace kelo
