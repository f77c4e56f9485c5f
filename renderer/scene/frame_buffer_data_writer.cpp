/*
 * Lays out a fixed head and three arrays in one byte block. The positions are worked out first,
 * each array starting where the previous one ends or slightly later, then turned into first
 * indices relative to the array's slot in the head. Head and elements are finally copied to those
 * same positions.
 */
#include "frame_buffer_data_writer.h"

#include <cstring>

namespace vorn::scene {

namespace {

constexpr size_t tagStorage = offsetof(FrameBufferData, nonMaterialPasses);
constexpr size_t infoStorage = offsetof(FrameBufferData, frameBufferInfo);
constexpr size_t countStorage = offsetof(FrameBufferData, frameBufferTypeCounts);

// The first element position at or after `end` that the array can address.
size_t elementsAt(size_t end, size_t storage, size_t elementSize) {
    // Rounds the distance from the slot up to whole elements. With a slot at 88, an end at 110 and
    // 12-byte elements, 22 becomes 24 and the array starts at 112, which firstIndex turns into
    // index 2. `end` must not lie before `storage`, as the subtraction is unsigned.
    return storage + (end - storage + elementSize - 1) / elementSize * elementSize;
}

miInteger firstIndex(size_t at, size_t storage, size_t elementSize) {
    return static_cast<miInteger>((at - storage) / elementSize);
}

template <typename T>
void copyElements(std::vector<unsigned char>& block, size_t at, const std::vector<T>& elements) {
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!elements.empty()) {
        std::memcpy(block.data() + at, elements.data(), elements.size() * sizeof(T));
    }
}

} // namespace

std::vector<unsigned char> frameBufferData(const std::vector<miTag>& nonMaterialPasses,
                                           const std::vector<FrameBufferInfo>& records,
                                           const std::vector<miInteger>& typeCounts) {
    const size_t tagsAt = sizeof(FrameBufferData);
    const size_t infosAt =
        elementsAt(tagsAt + nonMaterialPasses.size() * sizeof(miTag), infoStorage, sizeof(FrameBufferInfo));
    const size_t countsAt =
        elementsAt(infosAt + records.size() * sizeof(FrameBufferInfo), countStorage, sizeof(miInteger));
    // Zero filling also defines the gaps that rounding leaves between arrays.
    std::vector<unsigned char> block(countsAt + typeCounts.size() * sizeof(miInteger), 0);

    FrameBufferData head{};
    head.magic = FRAME_BUFFER_DATA_MAGIC;
    head.nonMaterialPassesFirst = firstIndex(tagsAt, tagStorage, sizeof(miTag));
    head.nonMaterialPassesCount = static_cast<miInteger>(nonMaterialPasses.size());
    head.frameBufferInfoFirst = firstIndex(infosAt, infoStorage, sizeof(FrameBufferInfo));
    head.frameBufferInfoCount = static_cast<miInteger>(records.size());
    head.frameBufferTypeCountsFirst = firstIndex(countsAt, countStorage, sizeof(miInteger));
    head.frameBufferTypeCountsCount = static_cast<miInteger>(typeCounts.size());
    std::memcpy(block.data(), &head, sizeof head);
    copyElements(block, tagsAt, nonMaterialPasses);
    copyElements(block, infosAt, records);
    copyElements(block, countsAt, typeCounts);
    return block;
}

} // namespace vorn::scene
