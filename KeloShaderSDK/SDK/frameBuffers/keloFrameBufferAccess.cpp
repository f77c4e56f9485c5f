#include "frameBuffers/keloFrameBufferData.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "kelo/keloConstants.h"
#include "services/keloShaderInterface.h"
#include "services/keloStringItem.h"

#include <algorithm>

namespace {

// A shader-state record of exactly `size` bytes, else null. *found receives
// what the store holds either way.
template <typename T> T* storedRecord(miState* state, const char* key, long long size, T** found) {
    miInteger storedSize = 0;
    auto* record = static_cast<T*>(mi_shaderstate_get(state, key, &storedSize));
    if (found != nullptr) {
        *found = record;
    }
    return record != nullptr && storedSize == size ? record : nullptr;
}

// Every type's records lie within the n records.
// Every type's records lie within the n records: no first index or count is
// negative (bit 31 set), and no range ends beyond n. Both are then below 2^31,
// so their sum does not wrap. The ranges are folded without an early exit, so
// that the loop has no branch.
bool tableFitsRecords(const PassTypeTable& table, miUint n) {
    miUint signs = 0;
    miUint lastEnd = 0;
    for (const PassTypeRange& range : table.types) {
        const auto first = static_cast<miUint>(range.first);
        const auto count = static_cast<miUint>(range.count);
        signs |= first | count;
        lastEnd = std::max(lastEnd, first + count);
    }
    return (signs >> 31) == 0 && lastEnd <= n;
}

} // namespace

namespace kelo {

bool passOutputActive(miState* state) {
    miInteger active = 0;
    return mi_query(miQ_PASS_OUTPUT, state, 0, &active) && active == 1;
}

} // namespace kelo

MIDataPtr<FrameBufferData> getFrameBufferDataBlock(miState* state) {
    kelo::FoundFrameBufferData found = kelo::findFrameBufferData(state);
    if (!found.block ||
        kelo::frameBufferDataProblem(*found.block.get(), found.size, found.block.byteSwapped()) != nullptr) {
        return MIDataPtr<FrameBufferData>();
    }
    return std::move(found.block);
}

miUint getFrameBufferInfo(miState* state, PassTypeTable** table, FrameBufferRecord** records) {
    if (table != nullptr) {
        *table = nullptr;
    }
    if (records != nullptr) {
        *records = nullptr;
    }
    if (!kelo::passOutputActive(state)) {
        return 0;
    }
    const PassTypeTable* types = storedRecord(state, PASS_TYPE_INFO_KEY, sizeof(PassTypeTable), table);
    if (types == nullptr) {
        return 0;
    }
    const PassTypeRange& last = types->types[PASS_BEAUTY_NO_SHADOW];
    const long long n = static_cast<long long>(last.first) + last.count;
    const FrameBufferRecord* found = storedRecord(
        state, FRAME_BUFFER_INFO_KEY, n * static_cast<long long>(sizeof(FrameBufferRecord)), records);
    if (found == nullptr || n <= 0 || (found[0].flags & FB_WRITING_SUSPENDED) != 0 ||
        !tableFitsRecords(*types, static_cast<miUint>(n))) {
        return 0;
    }
    return static_cast<miUint>(n);
}

FrameBufferState* getFrameBufferState(miState* state) {
    if (!kelo::passOutputActive(state)) {
        return nullptr;
    }
    return storedRecord<FrameBufferState>(state, FRAME_BUFFER_STATE_KEY, sizeof(FrameBufferState), nullptr);
}

miUint getNonMaterialPassFrameBufferIndex(miState* state, int pass) {
    const MIDataPtr<FrameBufferData> data = getFrameBufferDataBlock(state);
    if (!data || pass < 0 || pass >= data->nonMaterialPassesCount) {
        return 0;
    }
    return getNamedFrameBufferID(state, kelo::nonMaterialPassAt(*data.get(), pass));
}

miUint getNamedFrameBufferID(miState* state, miTag nameTag) {
    // A name that does not end inside its string item names no frame buffer.
    const kelo::StringItem name(state, nameTag);
    if (name.terminated() == nullptr) {
        return 0;
    }
    return kelo::ShaderInterface().frameBufferIndex(state, name.terminated());
}
