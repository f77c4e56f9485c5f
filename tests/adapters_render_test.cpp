// The frame-buffer adapters rendered end to end by vornrender in their demo
// scene and read back from the EXR: the passes each adapter writes add up to
// its beauty, which is the rendered colour, and the "mia_material" adapter's
// per-light pass holds only the light its mask names.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vorn::test::ExrReadback;
using vorn::test::ScratchDirectory;

const char* const rgb[] = {".R", ".G", ".B"};

ExrReadback renderDemo(const ScratchDirectory& scratch) {
    const vorn::test::RenderRun run = vorn::test::runVornrender(
        scratch, "'" + std::string(VORN_ADAPTERS_SCENE) + "' -o '" + scratch.file("out") + "' --spp 1");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExrReadback image;
    std::string error;
    EXPECT_TRUE(vorn::test::readExr(scratch.file("out/adapters.exr"), image, error)) << error;
    return image;
}

float channel(const ExrReadback& image, const std::string& layer, const char* c, int x, int y) {
    return image.at(layer + c, x, y);
}

template <typename Check> int mismatches(const ExrReadback& image, const std::string& what, Check f) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (const char* c : rgb) {
                if (!f(x, y, c) && ++count <= 5) {
                    ADD_FAILURE() << what << c << " at " << x << ", " << y;
                }
            }
        }
    }
    return count;
}

TEST(AdaptersRender, EachAdaptersPassesAddUpToItsBeautyAndItsColour) {
    ScratchDirectory scratch;
    const ExrReadback image = renderDemo(scratch);
    ASSERT_GT(image.width, 0);
    const char* const components[] = {"ambient",    "diffuse", "specular",     "indirect",
                                      "reflection", "scatter", "incandescence"};
    EXPECT_EQ(mismatches(image, "beauty from its components",
                         [&](int x, int y, const char* c) {
                             float sum = 0.0f;
                             for (const char* layer : components) {
                                 sum += channel(image, layer, c, x, y);
                             }
                             return std::fabs(channel(image, "beauty", c, x, y) - sum) < 1e-4f;
                         }),
              0);
    EXPECT_EQ(mismatches(image, "beauty against the colour",
                         [&](int x, int y, const char* c) {
                             return std::fabs(channel(image, "beauty", c, x, y) -
                                              channel(image, "rgba", c, x, y)) < 1e-4f;
                         }),
              0);
    EXPECT_EQ(mismatches(image, "shadow",
                         [&](int x, int y, const char* c) {
                             const float removed = channel(image, "beautyNoShadow", c, x, y) -
                                                   channel(image, "beauty", c, x, y);
                             return std::fabs(channel(image, "shadow", c, x, y) - removed) < 1e-4f;
                         }),
              0);
}

// The glazed sphere on the right is the "mia_material": its light-sample
// callbacks leave the fill light out of the pass whose mask excludes it.
TEST(AdaptersRender, TheMiaMaterialsPerLightPassHoldsOnlyItsLight) {
    ScratchDirectory scratch;
    const ExrReadback image = renderDemo(scratch);
    ASSERT_GT(image.width, 0);
    int lessLit = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = image.width * 3 / 4; x < image.width; ++x) {
            const float all = channel(image, "diffuse", ".B", x, y);
            const float sun = channel(image, "diffuseSun", ".B", x, y);
            EXPECT_LE(sun, all + 1e-5f) << x << ", " << y;
            lessLit += sun < all - 1e-3f;
        }
    }
    EXPECT_GT(lessLit, 100);
}

} // namespace
