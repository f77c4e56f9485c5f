// The frame-buffer adapters rendered end to end by vornrender in their demo
// scene and read back from the EXR: the passes each adapter writes add up to
// its beauty, which is the rendered colour, and the "mia_material" adapter's
// per-light pass holds only the light its mask names.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vorn::test::channelAt;
using vorn::test::countMismatches;
using vorn::test::ExrReadback;
using vorn::test::ScratchDirectory;

TEST(AdaptersRender, EachAdaptersPassesAddUpToItsBeautyAndItsColour) {
    ScratchDirectory scratch;
    const ExrReadback image =
        vorn::test::renderSceneFile(scratch, VORN_ADAPTERS_SCENE, "adapters", "--spp 1").image;
    ASSERT_GT(image.width, 0);
    const char* const components[] = {"ambient",    "diffuse", "specular",     "indirect",
                                      "reflection", "scatter", "incandescence"};
    EXPECT_EQ(countMismatches(image, "beauty from its components",
                              [&](int x, int y, const char* c) {
                                  float sum = 0.0f;
                                  for (const char* layer : components) {
                                      sum += channelAt(image, layer, c, x, y);
                                  }
                                  return std::fabs(channelAt(image, "beauty", c, x, y) - sum) < 1e-4f;
                              }),
              0);
    vorn::test::expectBeautyIsTheColour(image);
    vorn::test::expectShadowIsTheRemovedLight(image);
}

// The glazed sphere on the right is the "mia_material": its light-sample
// callbacks leave the fill light out of the pass whose mask excludes it.
TEST(AdaptersRender, TheMiaMaterialsPerLightPassHoldsOnlyItsLight) {
    ScratchDirectory scratch;
    const ExrReadback image =
        vorn::test::renderSceneFile(scratch, VORN_ADAPTERS_SCENE, "adapters", "--spp 1").image;
    ASSERT_GT(image.width, 0);
    int lessLit = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = image.width * 3 / 4; x < image.width; ++x) {
            const float all = channelAt(image, "diffuse", ".B", x, y);
            const float sun = channelAt(image, "diffuseSun", ".B", x, y);
            EXPECT_LE(sun, all + 1e-5f) << x << ", " << y;
            lessLit += sun < all - 1e-3f;
        }
    }
    EXPECT_GT(lessLit, 100);
}

} // namespace
