// The ocean rendered end to end by vornrender and read back from the EXR: the
// demo scene's displaced water, seen from above with the seabed and rocks
// below it, has its reflection, refraction, specular, diffuse and shadow
// passes, a beauty that is the rendered colour wherever a surface was hit and
// a shadow pass that is what the shadows removed; without foam its passes of
// the first level recombine into the beauty through the water's transparency;
// and 1 and 8 threads render the same image.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vorn::test::ExrReadback;
using vorn::test::renderSceneFile;
using vorn::test::ScratchDirectory;

using vorn::test::channelAt;
using vorn::test::countMismatches;

// The demo water's transparency by colour channel, which dims what the lights give it.
float waterTransparency(const char* c) {
    return c[1] == 'R' ? 0.45f : c[1] == 'G' ? 0.72f : 0.7f;
}

std::string demoText() {
    std::ifstream file(VORN_OCEAN_SCENE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The brightest value of the layer's red, green and blue.
float largest(const ExrReadback& image, const std::string& layer) {
    float m = 0.0f;
    for (const char* channel : {".R", ".G", ".B"}) {
        for (float v : image.pixels.at(layer + channel)) {
            m = std::fmax(m, v);
        }
    }
    return m;
}

TEST(OceanRender, TheDemoScenesPassesAgreeWithItsImage) {
    ScratchDirectory scratch;
    const vorn::test::RenderedScene rendered = renderSceneFile(scratch, VORN_OCEAN_SCENE, "ocean", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    for (const auto& [channel, values] : image.pixels) {
        for (float v : values) {
            ASSERT_TRUE(std::isfinite(v)) << channel;
        }
    }
    for (const char* layer : {"reflection", "refraction", "specular", "diffuse", "shadow"}) {
        EXPECT_GT(largest(image, layer), 0.05f) << layer;
    }
    // Sky pixels hit nothing: only the rendered colour holds the environment there.
    EXPECT_EQ(countMismatches(image, "beauty against the colour",
                              [&](int x, int y, const char* c) {
                                  return image.at("beauty.A", x, y) == 0.0f ||
                                         std::fabs(channelAt(image, "beauty", c, x, y) -
                                                   channelAt(image, "rgba", c, x, y)) < 1e-4f;
                              }),
              0);
    vorn::test::expectShadowIsTheRemovedLight(image);
}

TEST(OceanRender, WithoutFoamTheFirstLevelsPassesRecombineIntoTheBeauty) {
    std::string text = demoText();
    const std::string foam = "\"foamEmission\": 0.3";
    ASSERT_NE(text.find(foam), std::string::npos);
    text.replace(text.find(foam), foam.size(), "\"foamEmission\": 0");
    ScratchDirectory scratch;
    const vorn::test::RenderedScene rendered =
        renderSceneFile(scratch, scratch.write("calm.json", text), "calm", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    EXPECT_EQ(countMismatches(image, "beauty from its components",
                              [&](int x, int y, const char* c) {
                                  const float lit = (channelAt(image, "ambient", c, x, y) +
                                                     channelAt(image, "diffuse", c, x, y)) *
                                                    (1.0f - waterTransparency(c));
                                  const float sum = lit + channelAt(image, "specular", c, x, y) +
                                                    channelAt(image, "reflection", c, x, y) +
                                                    channelAt(image, "refraction", c, x, y);
                                  return std::fabs(channelAt(image, "beauty", c, x, y) - sum) <
                                         1e-4f * (1.0f + sum);
                              }),
              0);
}

TEST(OceanRender, OneAndEightThreadsRenderTheSameImage) {
    ScratchDirectory one;
    ScratchDirectory eight;
    const vorn::test::RenderedScene a =
        renderSceneFile(one, VORN_OCEAN_SCENE, "ocean", "--spp 1 --threads 1");
    const vorn::test::RenderedScene b =
        renderSceneFile(eight, VORN_OCEAN_SCENE, "ocean", "--spp 1 --threads 8");
    ASSERT_TRUE(a.ok && b.ok);
    ASSERT_EQ(a.image.pixels.size(), b.image.pixels.size());
    for (const auto& [channel, values] : a.image.pixels) {
        EXPECT_EQ(values, b.image.pixels.at(channel)) << channel;
    }
}

} // namespace
