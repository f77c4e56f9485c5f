// Texture lookups through the texture system: texel values at a footprint of
// 0, the MIP-mapped average over a wide footprint, the repeat outside [0, 1),
// the sRGB decoding of display-encoded files, alpha 1 where a file has none,
// and any format the image library reads.
#include "exr_readback.h"
#include "host_test.h"
#include "scratch_directory.h"
#include "texture_images.h"

#include <cmath>
#include <thread>
#include <vector>

namespace {

using vorn::host::TextureFootprint;
using vorn::test::ScratchDirectory;

// A 16 x 16 checker of single texels, white at the top-left corner, written by the image tool.
std::string checkerFile(const ScratchDirectory& scratch, const std::string& name, const char* pixelType) {
    const std::string file = scratch.file(name);
    vorn::test::commandOutput(
        "oiiotool --pattern checker:width=1:height=1:color1=1,1,1:color2=0,0,0 16x16 3 -d " +
        std::string(pixelType) + " -o '" + file + "' 2>&1");
    return file;
}

class TextureLookupTest : public vorn::test::HostTest {
  protected:
    miColor lookUp(miTag texture, double u, double v, double footprint = 0.0) {
        miColor colour{-1, -1, -1, -1};
        const miVector coord{static_cast<miScalar>(u), static_cast<miScalar>(v), 0};
        EXPECT_TRUE(vorn::host::lookUpTextureImage(host().database(), texture, coord,
                                                   TextureFootprint{footprint, footprint}, colour));
        return colour;
    }

    ScratchDirectory scratch_;
};

TEST_F(TextureLookupTest, TexelsAtNoFootprintTheirAverageOverAWideOne) {
    const struct {
        const char* name;
        const char* pixelType;
        bool displayEncoded;
    } files[] = {
        {"checker.exr", "float", false}, {"checker.png", "uint8", true}, {"checker.tif", "uint16", true}};
    for (const auto& file : files) {
        const miTag texture = vorn::host::createTextureImage(
            host().database(), checkerFile(scratch_, file.name, file.pixelType), file.displayEncoded);
        // The top-left texel is white; u runs right, v up from the bottom edge.
        const miColor corner = lookUp(texture, 0.5 / 16, 1 - 0.5 / 16);
        EXPECT_NEAR(corner.r, 1.0f, 1e-5) << file.name;
        EXPECT_NEAR(lookUp(texture, 1.5 / 16, 1 - 0.5 / 16).g, 0.0f, 1e-5) << file.name;
        EXPECT_EQ(corner.a, 1.0f) << file.name; // no alpha channel
        // Repeated: one image to the left and one up is the same texel.
        EXPECT_NEAR(lookUp(texture, 0.5 / 16 - 1, 2 - 0.5 / 16).b, 1.0f, 1e-5) << file.name;
        // A footprint as wide as the image takes the coarsest levels: half white.
        const float average = lookUp(texture, 0.37, 0.61, 1.0).r;
        const float expected = file.displayEncoded ? 0.2140f : 0.5f; // 0.5 display-encoded is 0.214
        EXPECT_NEAR(average, expected, 0.02) << file.name;
    }
}

TEST_F(TextureLookupTest, WhatIsNoReadableTextureFindsNothing) {
    miColor colour{};
    const miVector coord{0.5f, 0.5f, 0};
    EXPECT_FALSE(vorn::host::lookUpTextureImage(host().database(), 0, coord, {}, colour));
    const miTag gone = vorn::host::createTextureImage(host().database(), scratch_.file("absent.exr"), false);
    std::string error;
    EXPECT_FALSE(vorn::host::lookUpTextureImage(host().database(), gone, coord, {}, colour, &error));
    EXPECT_NE(error.find("absent.exr"), std::string::npos) << error;
}

TEST_F(TextureLookupTest, ThreadsLookingUpOneTextureAtOnceSeeWhatOneThreadSees) {
    const miTag texture =
        vorn::host::createTextureImage(host().database(), checkerFile(scratch_, "shared.png", "uint8"), true);
    constexpr int lookups = 256;
    const auto coordOf = [](int k) { return miVector{k / 97.0f, k / 89.0f, 0}; };
    std::vector<miColor> expected(lookups);
    for (int k = 0; k < lookups; ++k) {
        expected[static_cast<size_t>(k)] = lookUp(texture, coordOf(k).x, coordOf(k).y, 0.01);
    }
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < lookups; ++k) {
                miColor colour{};
                const bool found = vorn::host::lookUpTextureImage(host().database(), texture, coordOf(k),
                                                                  TextureFootprint{0.01, 0.01}, colour);
                const miColor& want = expected[static_cast<size_t>(k)];
                mismatches[t] += !found || colour.r != want.r || colour.g != want.g || colour.b != want.b ||
                                 colour.a != want.a;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}

} // namespace
