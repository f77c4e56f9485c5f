/*
 * Finds the frame-buffer description on the camera's user data and reads its arrays by byte
 * offset. The finder returns the block and its size unchecked; the check then holds the arrays
 * against that size, and the element readers rely on it having passed. An array begins at its
 * storage slot plus a first index, so its elements may lie beyond the struct's declared end.
 */
#include "frameBuffers/keloFrameBufferData.h"

#include "kelo/keloUserData.h"
#include "services/keloUserDataSize.h"

#include <cstdint>
#include <cstring>

namespace {

// Byte offset of element k of an array whose storage slot lies at storageOffset.
long long elementOffset(size_t storageOffset, miInteger first, miInteger k, size_t elementSize) {
    // Widened to 64 bits before the sum and the product, so that large values from the scene
    // cannot wrap into a small offset.
    return static_cast<long long>(storageOffset) +
           (static_cast<long long>(first) + k) * static_cast<long long>(elementSize);
}

// The offset of element first + count is the array's end, and it may equal size. With a slot at
// byte 40, first 2, count 3 and 4-byte elements, the end is 40 + 5 * 4 = 60, so size must be at
// least 60.
bool arrayInside(size_t storageOffset, miInteger first, miInteger count, size_t elementSize, miInteger size) {
    return first >= 0 && count >= 0 && elementOffset(storageOffset, first, count, elementSize) <= size;
}

template <typename T>
T elementAt(const FrameBufferData& data, size_t storageOffset, miInteger first, miInteger k) {
    T element;
    const auto* base = reinterpret_cast<const char*>(&data);
    std::memcpy(&element, base + elementOffset(storageOffset, first, k, sizeof(T)), sizeof element);
    return element;
}

const char* typeCountsProblem(const FrameBufferData& data) {
    long long total = 0;
    // Counts beyond PASS_TYPE_COUNT are left out, since the pass type table does not read them
    // either.
    const miInteger counted =
        data.frameBufferTypeCountsCount < PASS_TYPE_COUNT ? data.frameBufferTypeCountsCount : PASS_TYPE_COUNT;
    for (miInteger t = 0; t < counted; ++t) {
        const miInteger count = kelo::typeCountAt(data, t);
        if (count < 0) {
            return "FrameBufferTypeCounts holds a negative count.";
        }
        total += count;
    }
    // The pass type table adds the same counts in a 32-bit integer, which a larger total would
    // overflow.
    return total > INT32_MAX ? "FrameBufferTypeCounts add up to more records than can exist." : nullptr;
}

} // namespace

namespace kelo {

FoundFrameBufferData findFrameBufferData(miState* state) {
    if (state == nullptr || state->camera == nullptr) {
        return {MIDataPtr<FrameBufferData>(), 0};
    }
    miTag element = 0;
    int swapped = 0;
    void* data =
        get_userdata(FRAME_BUFFER_DATA_MAGIC, miDB_USERDATA, state->camera->userData, &element, &swapped);
    return {MIDataPtr<FrameBufferData>(static_cast<FrameBufferData*>(data), element, swapped != 0),
            userDataSize(data)};
}

// The order of the tests matters: swapped fields cannot be read as numbers, the struct must fit
// before its fields are used, and the type counts may be read only after their array is known to
// lie inside the block.
const char* frameBufferDataProblem(const FrameBufferData& data, miInteger size, bool byteSwapped) {
    if (byteSwapped) {
        return "FrameBufferData is stored byte-swapped.";
    }
    if (size < static_cast<miInteger>(sizeof(FrameBufferData))) {
        return "FrameBufferData block is too small.";
    }
    if (!arrayInside(offsetof(FrameBufferData, nonMaterialPasses), data.nonMaterialPassesFirst,
                     data.nonMaterialPassesCount, sizeof(miTag), size)) {
        return "FrameBufferData nonMaterialPasses array lies outside the block.";
    }
    if (!arrayInside(offsetof(FrameBufferData, frameBufferInfo), data.frameBufferInfoFirst,
                     data.frameBufferInfoCount, sizeof(FrameBufferInfo), size)) {
        return "FrameBufferData frameBufferInfo array lies outside the block.";
    }
    // The records are stored under a 32-bit byte size, so their total must fit in one.
    if (static_cast<long long>(data.frameBufferInfoCount) * sizeof(FrameBufferRecord) > INT32_MAX) {
        return "FrameBufferData declares too many frame buffers.";
    }
    if (!arrayInside(offsetof(FrameBufferData, frameBufferTypeCounts), data.frameBufferTypeCountsFirst,
                     data.frameBufferTypeCountsCount, sizeof(miInteger), size)) {
        return "FrameBufferData FrameBufferTypeCounts array lies outside the block.";
    }
    return typeCountsProblem(data);
}

FrameBufferInfo frameBufferInfoAt(const FrameBufferData& data, miInteger k) {
    return elementAt<FrameBufferInfo>(data, offsetof(FrameBufferData, frameBufferInfo),
                                      data.frameBufferInfoFirst, k);
}

miTag nonMaterialPassAt(const FrameBufferData& data, miInteger k) {
    return elementAt<miTag>(data, offsetof(FrameBufferData, nonMaterialPasses), data.nonMaterialPassesFirst,
                            k);
}

miInteger typeCountAt(const FrameBufferData& data, miInteger t) {
    if (t < 0 || t >= data.frameBufferTypeCountsCount) {
        return 0;
    }
    return elementAt<miInteger>(data, offsetof(FrameBufferData, frameBufferTypeCounts),
                                data.frameBufferTypeCountsFirst, t);
}

} // namespace kelo
