// Scenes rendered end to end by vornrender: the layers of the EXR file as an
// outside reader sees them, the light and shadow paths through the stand-in
// shaders, and the same image from one and from eight render threads.
#include "render_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using vorn::test::ExrReadback;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// A 4 x 2 orthographic view: the top-left quadrant holds a quad shaded by the
// simple engine, the rest sees the environment. The lens hands a missed eye
// ray's colour to the beauty pass; the init state shader seeds "background".
const char* const passScene = R"({
  "options": {"stateShaders": ["frameBufferState", "backgroundInit"]},
  "camera": {
    "resolution": [4, 2], "projection": "orthographic", "aperture": 4,
    "lens": "lens", "environment": "sky",
    "frameBuffers": [{"frameBuffer": "beauty", "passType": 0},
                     {"frameBuffer": "diffuse", "passType": 5, "includeShadows": true}],
    "nonMaterialPasses": ["background"]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "backgroundInit", "shader": "keloFrameBufferInit",
     "parameters": {"nonMaterialPass": 0, "color": [0.1, 0.2, 0.3, 1]}},
    {"name": "lens", "shader": "keloFrameBufferLens"},
    {"name": "sky", "shader": "foreignEnvironment", "parameters": {"color": [0.25, 0.5, 0.75, 1]}},
    {"name": "engine", "shader": "keloVornSimpleShadingEngine",
     "parameters": {"color": [1, 0.5, 0.25], "alpha": 0.5}}
  ],
  "materials": [{"name": "flat", "shader": "engine"}],
  "objects": [{"name": "quad", "material": "flat",
               "mesh": {"positions": [[-2, 0, -1], [0, 0, -1], [0, 1, -1], [-2, 1, -1]],
                        "triangles": [[0, 1, 2], [0, 2, 3]]}}]
})";

// What one vornrender run left behind. Building it asserts nothing, so a test must check
// run.exitCode and then readError before it trusts the image.
struct Rendered {
    vorn::test::RenderRun run;
    ExrReadback image;
    std::string readError;
};

// Writes the scene, runs vornrender on it and reads the EXR file back, even when the run failed.
// The caller owns the scratch directory, so it can still look there for the other files of the run
// afterwards.
Rendered render(const ScratchDirectory& scratch, const std::string& scene, const std::string& options = "") {
    const std::string file = scratch.write("scene.json", scene);
    Rendered rendered;
    // The paths stand in shell quotes, while the options do not, so that "--threads 2 -v" reaches
    // vornrender as three separate arguments.
    rendered.run = runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "' " + options);
    // The result of readExr is not used here: a failed read travels to the test as the text in
    // readError.
    vorn::test::readExr(scratch.file("out/scene.exr"), rendered.image, rendered.readError);
    return rendered;
}

// Compares the four channels of a layer at a pixel; y counts rows from the top. The reference to
// an array of four lets a call pass a braced list, and makes a list of five or more values a
// compile error.
void expectPixel(const ExrReadback& image, const std::string& layer, int x, int y, const float (&rgba)[4]) {
    const char* channels[] = {".R", ".G", ".B", ".A"};
    for (int c = 0; c < 4; ++c) {
        // EXPECT rather than ASSERT, so one wrong channel does not hide the state of the others.
        EXPECT_NEAR(image.at(vorn::test::channelOf(layer, channels[c]), x, y), rgba[c], 1e-5f)
            << layer << channels[c] << " at " << x << ", " << y;
    }
}

// The aperture of 4 over 4 pixels makes a pixel one unit wide, with centres at x = -1.5, -0.5,
// 0.5, 1.5 and y = 0.5, -0.5. The quad spans x from -2 to 0 and y from 0 to 1, so it covers just
// pixels (0, 0) and (1, 0).
TEST(RenderScene, TheSimpleEngineAndThePassesReachTheirLayers) {
    ScratchDirectory scratch;
    const Rendered rendered = render(scratch, passScene, "--threads 2 -v");
    // The exit code comes first: after a failed run the program's own error output says more than
    // an unreadable image would.
    ASSERT_EQ(rendered.run.exitCode, 0) << rendered.run.err;
    ASSERT_TRUE(rendered.readError.empty()) << rendered.readError;
    const ExrReadback& image = rendered.image;
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    // Each layer must turn up twice, as channels of the EXR file and as a PNG file of its own.
    for (const char* layer : {"rgba", "beauty", "diffuse", "background"}) {
        EXPECT_NE(std::find(image.channels.begin(), image.channels.end(), vorn::test::channelOf(layer, ".R")),
                  image.channels.end())
            << layer;
        EXPECT_TRUE(std::filesystem::exists(scratch.file("out/scene." + std::string(layer) + ".png")))
            << layer;
    }
    EXPECT_TRUE(std::filesystem::exists(scratch.file("out/scene.contact.png")));
    // Row 0 is the top of the image, where the quad is.
    expectPixel(image, "rgba", 0, 0, {1.0f, 0.5f, 0.25f, 0.5f});
    // Directly below the quad, which ends at y = 0, the ray already meets the sky.
    expectPixel(image, "rgba", 0, 1, {0.25f, 0.5f, 0.75f, 1.0f});
    expectPixel(image, "rgba", 3, 0, {0.25f, 0.5f, 0.75f, 1.0f});
    expectPixel(image, "beauty", 3, 0, {0.25f, 0.5f, 0.75f, 1.0f});
    // On the quad the beauty stays zero although rgba has the quad's colour there: the simple
    // engine returns a colour without writing it to the pass.
    expectPixel(image, "beauty", 1, 0, {0.0f, 0.0f, 0.0f, 0.0f});
    // The sky reaches rgba and beauty but not diffuse, which keeps zero where the ray missed.
    expectPixel(image, "diffuse", 3, 1, {0.0f, 0.0f, 0.0f, 0.0f});
    // A missed pixel still holds the seeded colour, so nothing later in the render cleared or
    // replaced it.
    expectPixel(image, "background", 2, 1, {0.1f, 0.2f, 0.3f, 1.0f});
    // These two lines of the program's output are checked apart from the pixels, since an image
    // can be right while memory or pins are still held.
    EXPECT_NE(rendered.run.out.find("memory: every block released"), std::string::npos) << rendered.run.out;
    EXPECT_NE(rendered.run.out.find("pins: none"), std::string::npos) << rendered.run.out;
}

// A floor seen from above, lit by a point light at (0, 4, 0) through two thin
// occluders of transmission 0.5 (one surface each) on the way to the floor
// point (1, 0, 0).
std::string shadowScene(const std::string& shadowMode) {
    // One square for both occluders, placed by their transforms. The line from (1, 0, 0) to the
    // lamp passes x = 0.25 at height 3 and x = 0.5 at height 2, the squares' centres in x. The
    // shift of 0.05 in z moves the crossing off the diagonal shared by the two triangles, so the
    // ray meets one triangle in each square and not their common edge.
    const std::string occluder =
        R"({"positions": [[-0.1, 0, -0.1], [0.1, 0, -0.1], [0.1, 0, 0.1], [-0.1, 0, 0.1]],
                                     "triangles": [[0, 1, 2], [0, 2, 3]]})";
    // Five pixels over five units put the pixel centres at x = -2, -1, 0, 1, 2, so pixel 3 sees
    // the floor at x = 1 and pixel 1 at x = -1. The mode is pasted into the JSON text as it is,
    // without escaping.
    return R"({
  "options": {"shadows": ")" +
           shadowMode + R"("},
  "camera": {
    "resolution": [5, 1], "projection": "orthographic", "aperture": 5,
    "transform": {"lookAt": {"from": [0, 5, 0], "to": [0, 0, 0], "up": [0, 0, -1]}}
  },
  "shaders": [
    {"name": "grey", "shader": "foreignDiffuse", "parameters": {"color": [0.8, 0.8, 0.8], "ambient": 0}},
    {"name": "engine", "shader": "keloVornSimpleShadingEngine",
     "parameters": {"color": {"connect": "grey"}, "alpha": 1}},
    {"name": "glass", "shader": "foreignShadow", "parameters": {"transmission": [0.5, 0.5, 0.5]}},
    {"name": "lamp", "shader": "foreignPointLight",
     "parameters": {"color": [1, 1, 1], "intensity": 1, "shadows": true, "decay": 0}}
  ],
  "materials": [{"name": "floor", "shader": "engine"}, {"name": "glass", "shader": "engine", "shadow": "glass"}],
  "lights": [{"name": "lamp", "shader": "lamp", "transform": {"translate": [0, 4, 0]}}],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "floor"},
    {"name": "upper", "mesh": )" +
           occluder + R"(, "material": "glass", "visible": {"eye": false},
     "transform": {"translate": [0.25, 3, 0.05]}},
    {"name": "lower", "mesh": )" +
           occluder + R"(, "material": "glass", "visible": {"eye": false},
     "transform": {"translate": [0.5, 2, 0.05]}}
  ]
})";
}

TEST(RenderScene, ShadowRaysRunEveryOccludersShadowShader) {
    // The lamp is 4 up and 1 across, so the distance is the root of 17 and the cosine about 0.970,
    // which gives about 0.776. A decay of 0 keeps the distance itself from dimming the light.
    const float lit = 0.8f * 4.0f / std::sqrt(17.0f); // albedo x cosine at (1, 0, 0)
    // Two occluders pass 0.5 x 0.5 = 0.25 of the light, about 0.194. Running the shadow shader of
    // only one would give about 0.388, far outside the tolerance.
    const std::pair<const char*, float> modes[] = {
        {"on", lit * 0.25f}, {"segments", lit * 0.25f}, {"off", lit}};
    for (const auto& [mode, shadowed] : modes) {
        // A new directory for each mode, so the image of one mode cannot be read as that of the
        // next.
        ScratchDirectory scratch;
        const Rendered rendered = render(scratch, shadowScene(mode));
        ASSERT_EQ(rendered.run.exitCode, 0) << mode << ": " << rendered.run.err;
        ASSERT_TRUE(rendered.readError.empty()) << rendered.readError;
        EXPECT_NEAR(rendered.image.at("R", 3, 0), shadowed, 1e-4f) << mode;
        // The unshadowed side shows that the loss at pixel 3 comes from the occluders and not from
        // the shadow mode.
        EXPECT_NEAR(rendered.image.at("G", 1, 0), lit, 1e-4f) << mode; // (-1, 0, 0): no occluder
    }
}

// Area-light samples and several samples per pixel: every number comes from the
// pixel's sample, never from the thread that rendered it.
const char* const sampledScene = R"({
  "options": {"samplesPerPixel": 2, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [40, 24], "aperture": 1.2,
    "transform": {"lookAt": {"from": [0, 2, 5], "to": [0, 0.5, 0], "up": [0, 1, 0]}},
    "environment": "sky",
    "frameBuffers": [{"frameBuffer": "beauty", "passType": 0}]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "sky", "shader": "foreignEnvironment", "parameters": {"color": [0.3, 0.4, 0.6, 1]}},
    {"name": "white", "shader": "foreignDiffuse", "parameters": {"color": [0.9, 0.9, 0.9], "ambient": 0.05}},
    {"name": "engine", "shader": "keloVornSimpleShadingEngine",
     "parameters": {"color": {"connect": "white"}, "alpha": 1}},
    {"name": "lamp", "shader": "foreignPointLight",
     "parameters": {"color": [1, 1, 1], "intensity": 20, "shadows": true, "decay": 2}}
  ],
  "materials": [{"name": "white", "shader": "engine"}],
  "lights": [{"name": "lamp", "shader": "lamp", "transform": {"translate": [1, 3, 1]},
              "area": {"shape": "disc", "normal": [0, -1, 0], "radius": 0.8, "samples": 4}}],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "white"},
    {"name": "ball", "sphere": {"center": [0, 0.7, 0], "radius": 0.7}, "material": "white"}
  ]
})";

TEST(RenderScene, OneAndEightThreadsRenderTheSameImage) {
    // Separate directories keep the second run from overwriting the files of the first.
    ScratchDirectory one, eight;
    const Rendered single = render(one, sampledScene, "--threads 1");
    const Rendered many = render(eight, sampledScene, "--threads 8");
    ASSERT_EQ(single.run.exitCode, 0) << single.run.err;
    ASSERT_EQ(many.run.exitCode, 0) << many.run.err;
    ASSERT_TRUE(single.readError.empty() && many.readError.empty()) << single.readError << many.readError;
    // The loop below walks the channels of the first image only, so a channel present in just one
    // of them has to be caught here.
    ASSERT_EQ(single.image.channels, many.image.channels);
    for (const std::string& channel : single.image.channels) {
        // Exact equality of the floats, without a tolerance: even a change in the order of summing
        // samples could show up as a difference in the last bits.
        EXPECT_EQ(single.image.pixels.at(channel), many.image.pixels.at(channel)) << channel;
    }
    // The soft shadow gives more than two levels of light on the floor: the area samples differ.
    const std::vector<float>& red = single.image.pixels.at("R");
    // Guards the comparison above, which two evenly coloured images would also pass: the 960 red
    // values must include more than 50 different ones.
    EXPECT_GT(std::set<float>(red.begin(), red.end()).size(), 50u);
}

} // namespace
