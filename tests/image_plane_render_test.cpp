// The image plane rendered end to end by vornrender over texture files and
// read back from the EXR: the demo scene's passes agree with its image, a
// plane filling the view shows its texel through the display modes and the
// alpha gain, over the black behind it, and what lies behind a hidden or
// see-through plane reaches the passes once.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vorn::test::channelAt;
using vorn::test::countMismatches;
using vorn::test::ExrReadback;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

ExrReadback renderSpp1(const ScratchDirectory& scratch, const std::string& file, const std::string& name) {
    return vorn::test::renderSceneFile(scratch, file, name, "--spp 1").image;
}

// Every pixel is either a shaded sphere, whose components add up to its
// beauty, or an image plane, which feeds the beauty passes alone.
TEST(ImagePlaneRender, TheDemoScenesPassesAgreeWithItsImage) {
    ScratchDirectory scratch;
    const ExrReadback image = renderSpp1(scratch, VORN_IMAGE_PLANE_SCENE, "image_plane");
    ASSERT_GT(image.width, 0);
    int planePixels = 0;
    EXPECT_EQ(countMismatches(image, "beauty from its components or the plane",
                              [&](int x, int y, const char* c) {
                                  float sum = 0.0f;
                                  for (const char* layer : {"ambient", "diffuse", "incandescence"}) {
                                      sum += channelAt(image, layer, c, x, y);
                                  }
                                  const float beauty = channelAt(image, "beauty", c, x, y);
                                  planePixels += sum == 0.0f && beauty != 0.0f;
                                  return sum == 0.0f || std::fabs(beauty - sum) < 1e-4f;
                              }),
              0);
    EXPECT_GT(planePixels, image.width * image.height / 4);
    vorn::test::expectBeautyIsTheColour(image);
    vorn::test::expectShadowIsTheRemovedLight(image);
}

// The plane's shader and its shading engine, its texture "texel".
std::string planeShaders(int displayMode, float alphaGain) {
    return R"(
    {"name": "plane", "shader": "keloVornImagePlane",
     "parameters": {"writeOperation": 1, "texture": "texel", "displayMode": )" +
           std::to_string(displayMode) + R"(, "colorGain": [1, 1, 1, 1], "alphaGain": )" +
           std::to_string(alphaGain) +
           R"(,
                    "visibleInReflections": 1, "visibleInRefractions": 1}},
    {"name": "engine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "plane"}, "colorOnly": 1}})";
}

// A plane filling the view, its texture a constant texel in an EXR file.
std::string planeScene(int displayMode, float alphaGain) {
    return R"({
  "options": {"samplesPerPixel": 1, "threads": 2, "stateShaders": ["frameBufferState"]},
  "camera": {"resolution": [8, 8], "aperture": 1.0,
             "transform": {"lookAt": {"from": [0, 0, 4], "to": [0, 0, 0], "up": [0, 1, 0]}},
             "frameBuffers": [{"frameBuffer": "beauty", "passType": 0}]},
  "textures": [{"name": "texel", "file": "texel.exr"}],
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
)" + planeShaders(displayMode, alphaGain) +
           R"(
  ],
  "materials": [{"name": "plane", "shader": "engine"}],
  "objects": [{"name": "plane", "material": "plane",
               "mesh": {"positions": [[-3, -3, 0], [3, -3, 0], [3, 3, 0], [-3, 3, 0]],
                        "triangles": [[0, 1, 2], [0, 2, 3]], "uvs": [[0, 0], [1, 0], [1, 1], [0, 1]]}}]
})";
}

TEST(ImagePlaneRender, ShowsItsTexelThroughTheDisplayModeAndAlphaGainOverBlack) {
    struct Case {
        int displayMode;
        float alphaGain;
        float r, g, b, a; // the colour expected of a texel (0.8, 0.4, 0.2, 1)
    };
    const float luminance = 0.3f * 0.8f + 0.59f * 0.4f + 0.11f * 0.2f;
    const Case cases[] = {
        {1, 1.0f, 0.8f, 0.4f, 0.2f, 1.0f},
        {1, 0.5f, 0.4f, 0.2f, 0.1f, 0.5f}, // half the texel over black
        {4, 1.0f, luminance, luminance, luminance, 1.0f},
        {5, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, // alpha as the colour, then half of it
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        vorn::test::commandOutput("oiiotool --pattern constant:color=0.8,0.4,0.2,1 4x4 4 -d float -o '" +
                                  scratch.file("texel.exr") + "'");
        const ExrReadback image =
            renderSpp1(scratch, scratch.write("scene.json", planeScene(c.displayMode, c.alphaGain)), "scene");
        ASSERT_GT(image.width, 0);
        const std::string what =
            "mode " + std::to_string(c.displayMode) + " gain " + std::to_string(c.alphaGain);
        EXPECT_NEAR(image.at("R", 4, 4), c.r, 1e-5f) << what;
        EXPECT_NEAR(image.at("G", 4, 4), c.g, 1e-5f) << what;
        EXPECT_NEAR(image.at("B", 4, 4), c.b, 1e-5f) << what;
        EXPECT_NEAR(image.at("A", 4, 4), c.a, 1e-5f) << what;
        EXPECT_NEAR(image.at("beauty.R", 4, 4), c.r, 1e-5f) << what;
    }
}

// A lit sphere behind a plane that fills the view (none when `plane` is false),
// the plane's texture a constant texel in an EXR file.
std::string sphereBehindPlaneScene(bool plane, int displayMode, float alphaGain) {
    const std::string planeObject = R"(,
    {"name": "plane", "material": "plane",
     "mesh": {"positions": [[-3, -3, 0], [3, -3, 0], [3, 3, 0], [-3, 3, 0]],
              "triangles": [[0, 1, 2], [0, 2, 3]], "uvs": [[0, 0], [1, 0], [1, 1], [0, 1]]}})";
    return R"({
  "options": {"samplesPerPixel": 1, "threads": 2, "shadows": "on", "stateShaders": ["frameBufferState"]},
  "camera": {"resolution": [24, 24], "aperture": 1.0,
             "transform": {"lookAt": {"from": [0, 0, 4], "to": [0, 0, 0], "up": [0, 1, 0]}},
             "frameBuffers": [{"frameBuffer": "beauty", "pass": "beauty", "includeShadows": true},
                              {"frameBuffer": "ambient", "pass": "ambient"},
                              {"frameBuffer": "diffuse", "pass": "diffuse", "includeShadows": true},
                              {"frameBuffer": "shadow", "pass": "shadow", "includeShadows": true},
                              {"frameBuffer": "incandescence", "pass": "incandescence"},
                              {"frameBuffer": "beautyNoShadow", "pass": "beautyNoShadow"}]},
  "textures": [{"name": "texel", "file": "texel.exr"}],
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
)" + planeShaders(displayMode, alphaGain) +
           R"(,
    {"name": "clay", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.85, 0.45, 0.25], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.8, "ambientColor": [0.1, 0.1, 0.1], "incandescence": [0.02, 0.06, 0.03],
                    "refractiveIndex": 1}},
    {"name": "clayEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "clay"}}},
    {"name": "opaqueShadow", "shader": "keloVornFastShadow"},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1, "emitDiffuse": true, "emitSpecular": true,
                    "useRayTraceShadows": true, "shadowColour": [0, 0, 0], "shadowRays": 1}}
  ],
  "materials": [{"name": "plane", "shader": "engine"},
                {"name": "clay", "shader": "clayEngine", "shadow": "opaqueShadow"}],
  "lights": [{"name": "sun", "shader": "sunLight", "kind": "directional",
              "transform": {"lookAt": {"from": [2, 3, 4], "to": [0, 0, 0], "up": [0, 1, 0]}}}],
  "objects": [
    {"name": "ball", "sphere": {"center": [0.4, 0, -2], "radius": 1}, "material": "clay"},
    {"name": "pebble", "sphere": {"center": [-0.6, -0.5, -0.8], "radius": 0.3}, "material": "clay"})" +
           (plane ? planeObject : "") + R"(
  ]
})";
}

// Behind a hidden plane (display mode 0) the passes are those of what lies
// behind it; behind a see-through one (alpha 0.5) the plane's own colour and
// the share t = 0.5 of what lies behind each reach the passes once. Either
// way they agree with the image.
TEST(ImagePlaneRender, WhatLiesBehindTheHiddenOrSeeThroughPlaneReachesThePassesOnce) {
    struct Case {
        int displayMode;
        float alphaGain;
        float share;  // of what lies behind
        float own[3]; // the plane's own colour, for a texel (0.8, 0.4, 0.2, 1)
    };
    const Case cases[] = {{0, 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}}, {1, 0.5f, 0.5f, {0.4f, 0.2f, 0.1f}}};
    ScratchDirectory scratch;
    vorn::test::commandOutput("oiiotool --pattern constant:color=0.8,0.4,0.2,1 4x4 4 -d float -o '" +
                              scratch.file("texel.exr") + "'");
    const ExrReadback alone =
        renderSpp1(scratch, scratch.write("alone.json", sphereBehindPlaneScene(false, 1, 1.0f)), "alone");
    ASSERT_GT(alone.width, 0);
    EXPECT_GT(alone.at("diffuse.R", 12, 12), 0.05f) << "the sphere lies in the middle of the view";
    for (const Case& c : cases) {
        SCOPED_TRACE("display mode " + std::to_string(c.displayMode));
        const ExrReadback image = renderSpp1(
            scratch, scratch.write("plane.json", sphereBehindPlaneScene(true, c.displayMode, c.alphaGain)),
            "plane");
        ASSERT_GT(image.width, 0);
        vorn::test::expectBeautyIsTheColour(image);
        vorn::test::expectShadowIsTheRemovedLight(image);
        const auto behindShare = [&](const char* layer, int x, int y, const char* channel) {
            return c.share * channelAt(alone, layer, channel, x, y);
        };
        EXPECT_EQ(
            countMismatches(image, "passes against what lies behind",
                            [&](int x, int y, const char* channel) {
                                const float own = c.own[channel[1] == 'R' ? 0 : channel[1] == 'G' ? 1 : 2];
                                bool once = std::fabs(channelAt(image, "beauty", channel, x, y) - own -
                                                      behindShare("beauty", x, y, channel)) < 1e-4f;
                                for (const char* layer : {"ambient", "diffuse", "shadow", "incandescence"}) {
                                    once = once && std::fabs(channelAt(image, layer, channel, x, y) -
                                                             behindShare(layer, x, y, channel)) < 1e-4f;
                                }
                                return once;
                            }),
            0);
    }
}

} // namespace
