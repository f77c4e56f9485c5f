// The ocean rendered end to end by vornrender and read back from the EXR: the
// demo scene's displaced water, seen from above with the seabed and rocks
// below it, has its reflection, refraction, specular, diffuse and shadow
// passes, a beauty that is the rendered colour wherever a surface was hit and
// a shadow pass that is what the shadows removed, thick foam too; without foam
// its passes of the first level recombine into the beauty, dimmed by the
// water's transparency without traced refraction and not at all where the
// refraction rays let nothing through; and 1 and 8 threads render the same
// image.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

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

// The beauty is the rendered colour wherever a surface was hit; sky pixels
// hit nothing, and only the rendered colour holds the environment there.
void expectBeautyIsTheColourOnSurfaces(const ExrReadback& image) {
    EXPECT_EQ(countMismatches(image, "beauty against the colour",
                              [&](int x, int y, const char* c) {
                                  return image.at("beauty.A", x, y) == 0.0f ||
                                         std::fabs(channelAt(image, "beauty", c, x, y) -
                                                   channelAt(image, "rgba", c, x, y)) < 1e-4f;
                              }),
              0);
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
    expectBeautyIsTheColourOnSurfaces(image);
    vorn::test::expectShadowIsTheRemovedLight(image);
}

// Foam above 0.3 covers what the water shows, its shadow included.
TEST(OceanRender, ThickFoamCoversTheShadowPassesAsTheBeauty) {
    ScratchDirectory scratch;
    const std::string scene = vorn::test::editedScene(
        VORN_OCEAN_SCENE, {{R"("foamThreshold": 0.28,)", R"("foamThreshold": 0.28, "foamOffset": 0.6,)"}});
    const vorn::test::RenderedScene rendered =
        renderSceneFile(scratch, scratch.write("foam.json", scene), "foam", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    expectBeautyIsTheColourOnSurfaces(rendered.image);
    vorn::test::expectShadowIsTheRemovedLight(rendered.image);
}

// The first level's passes as the beauty takes them, the lights' share dimmed
// per channel by `dimming`.
template <typename Dimming>
float firstLevelSum(const ExrReadback& image, int x, int y, const char* c, Dimming dimming) {
    const float lit =
        (channelAt(image, "ambient", c, x, y) + channelAt(image, "diffuse", c, x, y)) * (1.0f - dimming(c));
    return lit + channelAt(image, "specular", c, x, y) + channelAt(image, "reflection", c, x, y) +
           channelAt(image, "refraction", c, x, y);
}

template <typename Dimming> int firstLevelMismatches(const ExrReadback& image, Dimming dimming) {
    return countMismatches(image, "beauty from its components", [&](int x, int y, const char* c) {
        const float sum = firstLevelSum(image, x, y, c, dimming);
        return std::fabs(channelAt(image, "beauty", c, x, y) - sum) < 1e-4f * (1.0f + sum);
    });
}

const std::pair<std::string, std::string> noFoam{R"("foamEmission": 0.3)", R"("foamEmission": 0)"};

// A refraction beyond its limit sees the environment through the whole
// transparency, by which the water then dims the light it takes.
TEST(OceanRender, WithoutFoamOrTracedRefractionTheFirstLevelsPassesRecombineIntoTheBeauty) {
    ScratchDirectory scratch;
    const std::string scene = vorn::test::editedScene(
        VORN_OCEAN_SCENE, {noFoam, {R"("refractionLimit": 3)", R"("refractionLimit": 0)"}});
    const vorn::test::RenderedScene rendered =
        renderSceneFile(scratch, scratch.write("calm.json", scene), "calm", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    EXPECT_EQ(firstLevelMismatches(rendered.image, waterTransparency), 0);
}

// The refraction's through factor is the transparency the water is composed
// with: where the refraction rays reach nothing under the water they let
// nothing through and bring nothing, and the water takes the light as an
// opaque surface does. (Grazing rays that meet the waves again let some
// through.)
TEST(OceanRender, WaterOverNothingTakesTheLightUndimmed) {
    ScratchDirectory scratch;
    const std::string scene = vorn::test::editedScene(
        VORN_OCEAN_SCENE, {noFoam,
                           {R"("translate": [0, -1.4, -12])", R"("translate": [0, -1000, -12])"},
                           {R"("center": [-1.4, -1.1, 2.5])", R"("center": [-1.4, -1000, 2.5])"},
                           {R"("center": [1.2, -1.1, 3.8])", R"("center": [1.2, -1000, 3.8])"}});
    const vorn::test::RenderedScene rendered =
        renderSceneFile(scratch, scratch.write("deep.json", scene), "deep", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    int closedPixels = 0;
    const auto nothingThrough = [&](int x, int y) {
        return image.at("beauty.A", x, y) > 0.0f && image.at("refraction.R", x, y) == 0.0f &&
               image.at("refraction.G", x, y) == 0.0f && image.at("refraction.B", x, y) == 0.0f;
    };
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            closedPixels += nothingThrough(x, y);
        }
    }
    EXPECT_GT(closedPixels, image.width * image.height / 4);
    EXPECT_GT(largest(image, "diffuse"), 0.05f);
    const auto undimmed = [](const char*) { return 0.0f; };
    EXPECT_EQ(countMismatches(image, "beauty from its undimmed components",
                              [&](int x, int y, const char* c) {
                                  return !nothingThrough(x, y) ||
                                         std::fabs(channelAt(image, "beauty", c, x, y) -
                                                   firstLevelSum(image, x, y, c, undimmed)) < 1e-4f;
                              }),
              0);
    expectBeautyIsTheColourOnSurfaces(image);
    vorn::test::expectShadowIsTheRemovedLight(image);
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
