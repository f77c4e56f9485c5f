// The image plane rendered end to end by vornrender over texture files and
// read back from the EXR: the demo scene's passes agree with its image, and a
// plane filling the view shows its texel through the display modes and the
// alpha gain, over the black behind it.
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
    {"name": "plane", "shader": "keloVornImagePlane",
     "parameters": {"writeOperation": 1, "texture": "texel", "displayMode": )" +
           std::to_string(displayMode) + R"(, "colorGain": [1, 1, 1, 1],
                    "alphaGain": )" +
           std::to_string(alphaGain) + R"(, "visibleInReflections": 1, "visibleInRefractions": 1}},
    {"name": "engine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "plane"}, "colorOnly": 1}}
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
        EXPECT_NEAR(image.at("rgba.R", 4, 4), c.r, 1e-5f) << what;
        EXPECT_NEAR(image.at("rgba.G", 4, 4), c.g, 1e-5f) << what;
        EXPECT_NEAR(image.at("rgba.B", 4, 4), c.b, 1e-5f) << what;
        EXPECT_NEAR(image.at("rgba.A", 4, 4), c.a, 1e-5f) << what;
        EXPECT_NEAR(image.at("beauty.R", 4, 4), c.r, 1e-5f) << what;
    }
}

} // namespace
