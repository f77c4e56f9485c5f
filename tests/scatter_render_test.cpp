// Subsurface scatter in a render: a Lambert sphere with a dense cache and a
// Lambert card with a hashed one, lit by a shadowed point light. Both scatter
// the light their surfaces receive into the scatter pass, and one and eight
// render threads give the same image.
#include "render_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vorn::test::ExrReadback;
using vorn::test::ScratchDirectory;

// Renders one small scene twice through the command line renderer and compares the two images
// channel by channel, bit for bit in effect, before looking at a few pixels for plausible scatter.
// The scene holds everything that differs between the two caches: only the jade material sets
// scatterBuckets, so the card goes through the hashed cache and the ball through the dense one.
// The helper writes the scene, runs the renderer with a given thread count and reads the image
// back. Each run has a scratch directory of its own, so neither can pick up the other's output.
const char* const scatterScene = R"({
  "options": {"stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [48, 32],
    "transform": {"lookAt": {"from": [0, 1.5, 5], "to": [0, 0.8, 0], "up": [0, 1, 0]}},
    "frameBuffers": [{"frameBuffer": "beauty", "passType": 0, "includeShadows": true},
                     {"frameBuffer": "scatter", "passType": 21}]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "wax", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.9, 0.6, 0.4], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.8, "refractiveIndex": 1, "translucence": 0.3, "translucenceDepth": 0.5,
                    "scatterColor": [1, 0.5, 0.3], "scatterRadius": 0.1, "scatterDensity": 8,
                    "scatterFalloff": 1, "scatterLimit": 2}},
    {"name": "jade", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.4, 0.6, 0.9], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.8, "refractiveIndex": 1, "scatterColor": [0.3, 0.5, 1], "scatterRadius": 0.1,
                    "scatterDensity": 8, "scatterFalloff": 3, "scatterLimit": 2, "scatterBuckets": 64}},
    {"name": "waxEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "wax"}}},
    {"name": "jadeEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "jade"}}},
    {"name": "lamp", "shader": "foreignPointLight",
     "parameters": {"color": [1, 0.95, 0.85], "intensity": 30, "shadows": true, "decay": 2}}
  ],
  "materials": [{"name": "waxMaterial", "shader": "waxEngine"}, {"name": "jadeMaterial", "shader": "jadeEngine"}],
  "lights": [{"name": "lamp", "shader": "lamp", "transform": {"translate": [3, 5, 3]}}],
  "objects": [
    {"name": "ball", "sphere": {"center": [-0.9, 0.8, 0], "radius": 0.8}, "material": "waxMaterial"},
    {"name": "card", "mesh": {"positions": [[0, 0, 0], [1.5, 0, 0], [0, 1.5, 0], [1.5, 1.5, 0]],
                              "triangles": [[0, 1, 2], [1, 3, 2]]},
     "material": "jadeMaterial", "transform": {"translate": [0.3, 0.1, 0]}}
  ]
})";

// Uses EXPECT throughout, because a function that returns a value cannot contain ASSERT. After a
// failed run it therefore still returns, possibly with an image that was never filled.
ExrReadback render(const ScratchDirectory& scratch, const char* threads) {
    const std::string file = scratch.write("scene.json", scatterScene);
    const vorn::test::RenderRun run = vorn::test::runVornrender(
        scratch, "'" + file + "' -o '" + scratch.file("out") + "' --threads " + threads);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A render can finish with exit code 0 and still have complained, so the messages are searched
    // as well.
    EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    ExrReadback image;
    std::string error;
    EXPECT_TRUE(vorn::test::readExr(scratch.file("out/scene.exr"), image, error)) << error;
    return image;
}

TEST(ScatterRender, DenseAndHashedCachesFillTheScatterPassAlikeOnAnyThreadCount) {
    ScratchDirectory one, eight;
    const ExrReadback single = render(one, "1");
    const ExrReadback many = render(eight, "8");
    // The channel lists have to agree first, since the loop calls at() with the same name on both
    // images.
    ASSERT_EQ(single.channels, many.channels);
    for (const std::string& channel : single.channels) {
        // There is no tolerance: floating-point sums depend on their order, so this also requires
        // that points are added up in the same order on any thread count.
        EXPECT_EQ(single.pixels.at(channel), many.pixels.at(channel)) << channel;
    }
    // The ball fills the left of the frame, the card the right.
    EXPECT_GT(single.at("scatter.R", 14, 14), 0.01f);
    // Each side is checked in the strongest channel of its own scatterColor: red 1 for the wax
    // ball, blue 1 for the jade card.
    EXPECT_GT(single.at("scatter.B", 33, 14), 0.01f);
    // The pixel near the corner shows neither object, so it has to be exactly zero rather than
    // merely dark.
    EXPECT_EQ(single.at("scatter.R", 2, 2), 0.0f);
}

} // namespace
