// The hair demo scene rendered end to end by vornrender and read back from the
// EXR: fur and hair strands are hit, and their passes recombine into the
// beauty, which is the image, also for see-through strands and with final
// gather.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::test::ExrReadback;
using vorn::test::ScratchDirectory;

const char* const rgb[] = {".R", ".G", ".B"};

// Every pixel's passes: the components recombine into the beauty, which is
// the image, and the shadow pass is what the shadows removed, wherever a
// surface was hit. Returns the pixels where a strand was hit.
int expectStrandPassesAgree(const ExrReadback& image) {
    int mismatches = 0;
    int strandPixels = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at("beauty.A", x, y) == 0.0f) {
                continue; // no surface: only the colour holds the sky there
            }
            strandPixels += image.at("ambient.R", x, y) > 0.0f || image.at("specular.R", x, y) > 0.0f;
            for (const char* c : rgb) {
                const std::string channel(c);
                const float beauty = image.at("beauty" + channel, x, y);
                float sum = 0.0f;
                for (const char* layer : {"ambient", "diffuse", "specular", "indirect"}) {
                    sum += image.at(layer + channel, x, y);
                }
                const float removed = image.at("beautyNoShadow" + channel, x, y) - beauty;
                const bool agrees =
                    std::fabs(beauty - sum) < 1e-4f &&
                    std::fabs(beauty - image.at(vorn::test::channelOf("rgba", channel), x, y)) < 1e-4f &&
                    std::fabs(image.at("shadow" + channel, x, y) - removed) < 1e-4f;
                if (!agrees && ++mismatches <= 5) {
                    ADD_FAILURE() << "passes disagree at " << x << ", " << y << channel << ": beauty "
                                  << beauty << ", components " << sum << ", colour "
                                  << image.at("rgba" + channel, x, y) << ", shadow "
                                  << image.at("shadow" + channel, x, y) << " of " << removed;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    return strandPixels;
}

TEST(HairRender, TheStrandsPassesRecombineIntoTheBeauty) {
    ScratchDirectory scratch;
    const vorn::test::RenderedScene rendered =
        vorn::test::renderSceneFile(scratch, VORN_HAIR_SCENE, "hair", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    EXPECT_GT(expectStrandPassesAgree(rendered.image), rendered.image.width * rendered.image.height / 20);
}

// See-through fur and hair scale their passes by their opacity as their
// colour, and the gathered light reaches the indirect pass as the beauty
// takes it; the passes composite what lies behind the strands.
TEST(HairRender, SeeThroughStrandsAndGatheredLightKeepThePassesToTheImage) {
    const std::string scene = VORN_HAIR_SCENE;
    const std::string folder = scene.substr(0, scene.find_last_of('/') + 1);
    const std::pair<std::string, std::string> halfOpaque[] = {
        {R"("opacityStart": 1, "opacityEnd": 1)", R"("opacityStart": 0.5, "opacityEnd": 0.5)"},
        {R"("backlightWeight": 0.4, "opacity": 1)", R"("backlightWeight": 0.4, "opacity": 0.5)"}};
    // Final gather under a sky, which is what the gathering sees where nothing occludes it.
    const std::pair<std::string, std::string> gathered[] = {
        {R"("traceDepth": 3,)", R"("traceDepth": 3, "finalGather": true,)"},
        {R"("aperture": 1.0,)", R"("aperture": 1.0, "environment": "sky",)"},
        {R"({"name": "frameBufferState", "shader": "keloFrameBufferState"},)",
         R"({"name": "frameBufferState", "shader": "keloFrameBufferState"},
            {"name": "sky", "shader": "foreignEnvironment", "parameters": {"color": [0.55, 0.7, 0.9]}},)"}};
    const std::pair<std::string, std::string> highlightLayer{R"("lightingLevel": 2)",
                                                             R"("lightingLevel": 3)"};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;
    };
    const Case cases[] = {
        {"opacity 0.5", {halfOpaque[0], halfOpaque[1]}},
        {"final gather", {gathered[0], gathered[1], gathered[2]}},
        {"opacity 0.5 with final gather",
         {halfOpaque[0], halfOpaque[1], gathered[0], gathered[1], gathered[2]}},
        {"the fur's highlight layer at opacity 0.5", {halfOpaque[0], highlightLayer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> edits = c.edits;
        // Roots lifted off the floor: a ray behind a root meets the floor, not the sky below it.
        edits.push_back({R"("translate": [1.0, 0, 0])", R"("translate": [1.0, 0.02, 0])"});
        edits.push_back({R"("reflectionLevels": [0, 0]})",
                         R"("reflectionLevels": [0, 0], "compositeTransparency": true})"});
        ScratchDirectory scratch;
        std::filesystem::copy(folder + "strands", scratch.file("strands"));
        const std::string file = scratch.write("strands.json", vorn::test::editedScene(scene, edits));
        const vorn::test::RenderedScene rendered =
            vorn::test::renderSceneFile(scratch, file, "strands", "--spp 1");
        ASSERT_TRUE(rendered.ok);
        EXPECT_GT(expectStrandPassesAgree(rendered.image), rendered.image.width * rendered.image.height / 20);
    }
}

// Strands of width 0.4 along x, seen straight on from +z, under a directional
// light 24 degrees from their side (from above, tilted towards the view), with
// ray-traced shadows; a Lambert material, opaque to shadow rays.
std::string strandsScene(const std::string& strands) {
    return R"({
  "options": {"samplesPerPixel": 1, "threads": 2, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [64, 32], "projection": "orthographic", "aperture": 4,
    "transform": {"lookAt": {"from": [0, 0, 5], "to": [0, 0, 0], "up": [0, 1, 0]}},
    "frameBuffers": [
      {"frameBuffer": "beauty", "passType": 0, "includeShadows": true},
      {"frameBuffer": "shadow", "passType": 12, "includeShadows": true},
      {"frameBuffer": "beautyNoShadow", "passType": 34}
    ]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "white", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [1, 1, 1], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 1, "refractiveIndex": 1}},
    {"name": "whiteEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "white"}}},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1, "emitDiffuse": true, "emitSpecular": true,
                    "useRayTraceShadows": true, "shadowColour": [0, 0, 0], "shadowRays": 1, "rayDepthLimit": 4}}
  ],
  "materials": [{"name": "whiteMaterial", "shader": "whiteEngine"}],
  "lights": [{"name": "sun", "shader": "sunLight", "kind": "directional",
              "transform": {"lookAt": {"from": [0, 9.135, 4.067], "to": [0, 0, 0], "up": [0, 0, -1]}}}],
  "objects": [
    {"name": "strands", "material": "whiteMaterial", "strands": {"width": 0.4, "strands": [)" +
           strands + "]}}\n  ]\n}";
}

// A shadow ray from a strand leaves the strand it starts on: a lone strand
// has no shadow on its far half, while a strand between it and the light
// still shadows it, and it keeps the shadow invariant.
TEST(HairRender, AStrandDoesNotShadowItselfButOtherStrandsShadowIt) {
    const std::string lower = R"({"points": [[-1.5, -0.5, 0], [0, -0.5, 0], [1.5, -0.5, 0]]})";
    // Between the lower strand's left half and the light.
    const std::string above = R"({"points": [[-1.5, 1.75, 1], [-0.2, 1.75, 1]]})";
    struct Case {
        const char* what;
        std::string strands;
        bool shadowed;
    };
    const Case cases[] = {{"a lone strand", lower, false},
                          {"a strand under another", lower + ", " + above, true}};
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        const vorn::test::RenderedScene rendered = vorn::test::renderSceneFile(
            scratch, scratch.write("scene.json", strandsScene(c.strands)), "scene");
        ASSERT_TRUE(rendered.ok) << c.what;
        const ExrReadback& image = rendered.image;
        int lowerPixels = 0;
        int shadowed = 0;
        int mismatches = 0;
        for (int y = image.height / 2; y < image.height; ++y) { // the lower strand's rows
            for (int x = 0; x < image.width; ++x) {
                const float lit = image.at("beautyNoShadow.G", x, y);
                const float beauty = image.at("beauty.G", x, y);
                lowerPixels += lit > 0.0f;
                shadowed += beauty < lit - 1e-4f;
                mismatches += std::fabs(image.at("shadow.G", x, y) - (lit - beauty)) > 1e-4f;
            }
        }
        EXPECT_GT(lowerPixels, 100) << c.what;
        EXPECT_EQ(mismatches, 0) << c.what;
        if (c.shadowed) {
            EXPECT_GT(shadowed, 20) << c.what;
        } else {
            EXPECT_EQ(shadowed, 0) << c.what;
        }
    }
}

} // namespace
