// The tags of the allocations that keloAllocationTags.h lists: each built
// shader's instance object under the file and line listed for its export, and
// the area light's data.
#include "foundation/keloAllocationTags.h"
#include "host_test.h"

#include <string>
#include <vector>

namespace {

using AllocationTagsTest = vorn::test::HostTest;

// The listed table drives the check. An export the library lacks is skipped, and the count at the
// end keeps a run that skipped too much from passing. Each round expects exactly one live block,
// the instance object.
TEST_F(AllocationTagsTest, EachBuiltShadersObjectCarriesItsListedTag) {
    const std::vector<unsigned char> zeroBlock(4096, 0);
    int built = 0;
    for (const kelo::ObjectAllocationTag& entry : kelo::allocationTags::objects) {
        const std::string name(entry.exportName);
        if (library().symbol(name.c_str()) == nullptr) {
            continue; // not built yet
        }
        ++built;
        const miTag shader = createShader(name.c_str(), zeroBlock.data(), zeroBlock.size());
        const std::vector<vorn::host::LiveBlock> live = host().memory().liveBlocks();
        ASSERT_EQ(live.size(), 1u) << name << ": " << host().memory().leakReport();
        EXPECT_EQ(live[0].file, entry.tag.file) << name;
        EXPECT_EQ(live[0].line, entry.tag.line) << name;
        // The object must be gone before the next entry, or the following round would find two
        // live blocks and fail its size check.
        exitShader(shader);
    }
    // The floor is 1 + 10 + 4 = 15, so further built shaders may raise the count freely.
    EXPECT_GE(built, 15) << "Lambert, the ten pass shaders and the four write-to-buffer shaders";
}

TEST_F(AllocationTagsTest, TheAreaLightsDataCarriesItsListedTag) {
    const std::vector<unsigned char> zeroBlock(4096, 0);
    createShader("keloVornAreaLight", zeroBlock.data(), zeroBlock.size());
    const std::vector<vorn::host::LiveBlock> live = host().memory().liveBlocks();
    // Exactly one block may be live here, so live[0] can only be the light's data.
    ASSERT_EQ(live.size(), 1u) << host().memory().leakReport();
    EXPECT_EQ(live[0].file, kelo::allocationTags::areaLightData.file);
    EXPECT_EQ(live[0].line, kelo::allocationTags::areaLightData.line);
}

} // namespace
