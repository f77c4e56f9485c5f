// Named frame buffers of the current sample and the object interface that
// resolves them and reads the string options.
#include "host_test.h"

namespace {

using vorn::test::HostTest;

using HostFrameBuffersTest = HostTest;

// Indices count from 1, which leaves 0 to mean that no buffer has the name; a null name gives 0 as
// well.
TEST_F(HostFrameBuffersTest, NamesResolveToIndicesFromOne) {
    const miUint beauty = addFrameBuffer("beauty");
    const miUint depth = addFrameBuffer("depth");
    miShaderInterface* api = mi_get_shader_interface(miSHADER_INTERFACE_VERSION);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(mi_get_shader_interface(2), nullptr);
    miFrameBufferCollection* buffers = api->accessFrameBuffers(api, state());
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(api->frameBufferIndex(api, buffers, "beauty"), beauty);
    EXPECT_EQ(api->frameBufferIndex(api, buffers, "depth"), depth);
    EXPECT_EQ(beauty, 1u);
    EXPECT_EQ(api->frameBufferIndex(api, buffers, "missing"), 0u);
    EXPECT_EQ(api->frameBufferIndex(api, buffers, nullptr), 0u);
    // The collection is released first, while the interface that gave it out still exists.
    api->releaseFrameBuffers(api, buffers);
    api->release(api);
}

TEST_F(HostFrameBuffersTest, BooleanOptionsComeFromTheStringOptions) {
    miShaderInterface* api = mi_get_shader_interface(miSHADER_INTERFACE_VERSION);
    host().scene().setBooleanOption("vorn allocate temp data on heap", true);
    miBoolean value = miFALSE;
    EXPECT_TRUE(api->booleanOption(api, &options(), "vorn allocate temp data on heap", &value));
    EXPECT_TRUE(value);
    // The return value tells whether the option exists and the last argument carries its setting,
    // so an absent option is not the same as a false one.
    EXPECT_FALSE(api->booleanOption(api, &options(), "absent", &value));
}

TEST_F(HostFrameBuffersTest, PutAndGetWorkOnTheCurrentSample) {
    const miUint beauty = addFrameBuffer("beauty");
    miColor value{};
    // Reading before anything was written succeeds and gives zeros.
    EXPECT_TRUE(mi_fb_get(state(), beauty, &value));
    EXPECT_EQ(value.r + value.g + value.b + value.a, 0.0f);
    const miColor written{0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_TRUE(mi_fb_put(state(), beauty, &written));
    EXPECT_EQ(frameBufferValue(beauty).g, 0.5f);
    EXPECT_TRUE(mi_fb_get(state(), beauty, &value));
    EXPECT_EQ(value.b, 0.75f);

    // A new sample clears the values but keeps the buffer, whose index stays valid.
    newSample();
    EXPECT_EQ(frameBufferValue(beauty).g, 0.0f);
    // With one buffer only index 1 is valid, so these are the index just below, the one just above
    // (2) and the largest unsigned value. Both put and get refuse them.
    for (miUint unknown : {0u, beauty + 1, 0xFFFFFFFFu}) {
        EXPECT_FALSE(mi_fb_put(state(), unknown, &written)) << unknown;
        EXPECT_FALSE(mi_fb_get(state(), unknown, &value)) << unknown;
    }
}

} // namespace
