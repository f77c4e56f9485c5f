// The shader-state store of a render context and the "vornbase" record the
// host creates in it.
#include "host_test.h"

#include <cstring>

namespace {

using vorn::test::HostTest;
using vorn::test::Misuse;

using HostShaderStateTest = HostTest;

TEST_F(HostShaderStateTest, SetCopiesAndGetReturnsTheStableStoredCopy) {
    miInteger record[5] = {1, 2, 3, 4, 5};
    // The size is given in bytes: five integers of 4 bytes make the 20 that the get returns.
    mi_shaderstate_set(state(), "keloFBState", record, sizeof record, miSS_LIFETIME_THREAD);
    record[0] = 99; // the store kept its own copy

    miInteger size = 0;
    auto* stored = static_cast<miInteger*>(mi_shaderstate_get(state(), "keloFBState", &size));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(stored[0], 1);
    stored[4] = 50; // written in place through the returned pointer
    // A second get must return the same address, since shaders keep the pointer and write through
    // it. The size argument may be null.
    EXPECT_EQ(mi_shaderstate_get(state(), "keloFBState", nullptr), stored);
    EXPECT_EQ(stored[4], 50);
    EXPECT_EQ(renderContext()->shaderState.lifetime("keloFBState"), miSS_LIFETIME_THREAD);

    // Another state of the same render context (a child ray) sees the same record.
    miState child = *state();
    // Copying the state copies its renderContext pointer, so both states reach one store.
    EXPECT_EQ(mi_shaderstate_get(&child, "keloFBState", nullptr), stored);
}

TEST_F(HostShaderStateTest, NullDataOrSizeZeroRemovesTheKey) {
    const miInteger value = 7;
    // The two rounds remove in different ways: null data with a size of 4, then valid data with a
    // size of 0. The key is set anew in each round, so there is something to remove.
    for (bool nullData : {true, false}) {
        mi_shaderstate_set(state(), "keloTexList", &value, sizeof value, miSS_LIFETIME_RECT);
        ASSERT_NE(mi_shaderstate_get(state(), "keloTexList", nullptr), nullptr);
        mi_shaderstate_set(state(), "keloTexList", nullData ? nullptr : &value, nullData ? 4 : 0,
                           miSS_LIFETIME_THREAD);
        miInteger size = -1;
        // A missing key gives null and sets the size to 0, so a caller does not go on with the old
        // -1.
        EXPECT_EQ(mi_shaderstate_get(state(), "keloTexList", &size), nullptr);
        EXPECT_EQ(size, 0);
    }
}

TEST_F(HostShaderStateTest, EveryRenderContextHasItsOwnBaseState) {
    miInteger size = 0;
    auto* base = static_cast<unsigned char*>(mi_shaderstate_get(state(), "vornbase", &size));
    ASSERT_EQ(base, baseState());
    // The ray weight is the last field: it starts at byte 560 and its 16 bytes end at 576.
    EXPECT_EQ(size, 576);
    miColor rayWeight{};
    miColor matte{};
    // The fields are copied out by byte offset, which avoids reading the raw bytes through a
    // pointer of another type.
    std::memcpy(&rayWeight, base + 560, sizeof rayWeight);
    std::memcpy(&matte, base + 476, sizeof matte);
    EXPECT_EQ(rayWeight.r + rayWeight.g + rayWeight.b + rayWeight.a, 4.0f);
    EXPECT_EQ(matte.r, -1e6f);
    EXPECT_EQ(matte.a, -1e6f);
    // The bytes before the matte colour at 476 must be zero. The loop stops there because the
    // matte starts at -1e6.
    for (size_t i = 0; i < 476; ++i) {
        ASSERT_EQ(base[i], 0u) << "byte " << i;
    }

    baseStateField<miUint>(532) = 4; // a test may set any field before a call
    miState other = *state();
    // The copied state gets a new render context, so its record must be separate and still hold
    // the initial values. The 4 written into the first record must not show up at byte 532 of this
    // one.
    other.renderContext = host().createRenderContext();
    const auto* otherBase = static_cast<unsigned char*>(mi_shaderstate_get(&other, "vornbase", nullptr));
    ASSERT_NE(otherBase, nullptr);
    EXPECT_NE(otherBase, base);
    EXPECT_EQ(otherBase[532], 0u);
}

TEST_F(HostShaderStateTest, CallsWithoutAStoreAreReported) {
    // An empty state has no render context and therefore no store to look in.
    miState bare{};
    miInteger size = -1;
    EXPECT_EQ(mi_shaderstate_get(&bare, "vornbase", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(mi_shaderstate_get(state(), nullptr, nullptr), nullptr);
    const miInteger value = 1;
    // A negative size is an error, unlike a size of 0, which removes the key. Nothing may be
    // stored, as the last line of the test confirms.
    mi_shaderstate_set(state(), "k", &value, -4, miSS_LIFETIME_THREAD);
    const std::vector<vorn::test::HostError> errors = takeHostErrors();
    // The reports come in the order of the calls: the state without a store, the null key, then
    // the negative size, whose kind is checked.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2].kind, Misuse::badArgument);
    EXPECT_EQ(mi_shaderstate_get(state(), "k", nullptr), nullptr);
}

} // namespace
