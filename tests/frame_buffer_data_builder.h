// Builds a FrameBufferData block the way the scene export lays it out: the
// 96-byte fixed part, then the elements of its three arrays, each array's
// first index chosen so that its elements follow the fixed part.
#pragma once

#include "kelo/keloFrameBufferTypes.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace vorn::test {

class FrameBufferDataBuilder {
  public:
    // A record of the pass type naming `name`, open at every level from 0 to 10.
    FrameBufferInfo& add(miInteger passType, miTag name) {
        FrameBufferInfo info{};
        info.frameBufferName = name;
        info.reflectionLevelMax = 10;
        info.refractionLevelMax = 10;
        records_.push_back({passType, info});
        return records_.back().info;
    }

    std::vector<miTag> nonMaterialPasses;
    // Replaces the counts derived from the records.
    std::optional<std::vector<miInteger>> typeCounts;

    std::vector<unsigned char> bytes() const {
        std::vector<Entry> sorted = records_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Entry& a, const Entry& b) { return a.passType < b.passType; });
        const std::vector<miInteger> counts = typeCounts ? *typeCounts : derivedCounts();

        const size_t tagsAt = sizeof(FrameBufferData);
        size_t infoSlots = 2; // the first info slot after the fixed part and the tags
        while (infoStorage + infoSlots * sizeof(FrameBufferInfo) <
               tagsAt + nonMaterialPasses.size() * sizeof(miTag)) {
            ++infoSlots;
        }
        const size_t infosAt = infoStorage + infoSlots * sizeof(FrameBufferInfo);
        const size_t countsAt = infosAt + sorted.size() * sizeof(FrameBufferInfo);
        std::vector<unsigned char> block(countsAt + counts.size() * sizeof(miInteger));

        FrameBufferData head{};
        head.magic = FRAME_BUFFER_DATA_MAGIC;
        head.nonMaterialPassesFirst = static_cast<miInteger>((tagsAt - tagStorage) / sizeof(miTag));
        head.nonMaterialPassesCount = static_cast<miInteger>(nonMaterialPasses.size());
        head.frameBufferInfoFirst = static_cast<miInteger>(infoSlots);
        head.frameBufferInfoCount = static_cast<miInteger>(sorted.size());
        head.frameBufferTypeCountsFirst =
            static_cast<miInteger>((countsAt - countStorage) / sizeof(miInteger));
        head.frameBufferTypeCountsCount = static_cast<miInteger>(counts.size());
        std::memcpy(block.data(), &head, sizeof head);
        copy(block, tagsAt, nonMaterialPasses.data(), nonMaterialPasses.size() * sizeof(miTag));
        for (size_t k = 0; k < sorted.size(); ++k) {
            copy(block, infosAt + k * sizeof(FrameBufferInfo), &sorted[k].info, sizeof(FrameBufferInfo));
        }
        copy(block, countsAt, counts.data(), counts.size() * sizeof(miInteger));
        return block;
    }

  private:
    struct Entry {
        miInteger passType;
        FrameBufferInfo info;
    };

    static constexpr size_t tagStorage = offsetof(FrameBufferData, nonMaterialPasses);
    static constexpr size_t infoStorage = offsetof(FrameBufferData, frameBufferInfo);
    static constexpr size_t countStorage = offsetof(FrameBufferData, frameBufferTypeCounts);

    static void copy(std::vector<unsigned char>& block, size_t at, const void* data, size_t size) {
        if (size > 0) {
            std::memcpy(block.data() + at, data, size);
        }
    }

    std::vector<miInteger> derivedCounts() const {
        std::vector<miInteger> counts(PASS_TYPE_COUNT, 0);
        for (const Entry& entry : records_) {
            ++counts[entry.passType];
        }
        return counts;
    }

    std::vector<Entry> records_;
};

} // namespace vorn::test
