// The layered shader, the colour utilities and the material utilities
// rendered end to end by vornrender and read back from the EXR: the demo
// scene's passes add up to its beauty, which is the rendered colour; a layered
// material of one opaque layer renders as that layer's material alone; and two
// half-covering layers composite every pass record front to back.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vorn::test::channelAt;
using vorn::test::countMismatches;
using vorn::test::ExrReadback;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// All renders in these tests pass through here, with one sample per pixel asked for on the command
// line, so the demo scene and the inline scenes are rendered alike. Only the image is handed on,
// not the rest of the render's result.
ExrReadback renderSpp1(const ScratchDirectory& scratch, const std::string& file, const std::string& name) {
    return vorn::test::renderSceneFile(scratch, file, name, "--spp 1").image;
}

TEST(LayeredRender, TheDemoScenesPassesAddUpToItsBeautyAndItsColour) {
    ScratchDirectory scratch;
    const ExrReadback image = renderSpp1(scratch, VORN_LAYERED_SCENE, "layered");
    // An image without pixels would leave the comparisons below nothing to compare, so the test
    // stops here.
    ASSERT_GT(image.width, 0);
    // The beauty must hold nothing beyond these components. If the demo scene gains a material or
    // light that feeds another component, its pass has to be added here, or the sum falls short of
    // the beauty.
    const std::vector<std::string> components = {"ambient", "diffuse", "specular", "reflection",
                                                 "incandescence"};
    // The callback answers whether one channel of one pixel matches, and the count of those that
    // do not must be zero. The channel suffix `c` brings its own dot, so "diffuse" and ".R" join
    // to "diffuse.R".
    EXPECT_EQ(countMismatches(image, "beauty from its components",
                              [&](int x, int y, const char* c) {
                                  float sum = 0.0f;
                                  for (const std::string& layer : components) {
                                      sum += image.at(layer + c, x, y);
                                  }
                                  // The passes are stored and added as floats, so the sum may
                                  // differ from the beauty by rounding. The tolerance allows for
                                  // that and is still far below a visible difference.
                                  return std::fabs(image.at(std::string("beauty") + c, x, y) - sum) < 1e-4f;
                              }),
              0);
    vorn::test::expectBeautyIsTheColour(image);
    vorn::test::expectShadowIsTheRemovedLight(image);
}

// A sphere filling the view under a sun, its surface `surface` (the name of a
// shader instance of `shaders`).
std::string sphereScene(const std::string& shaders, const std::string& surface) {
    // `shaders` is spliced in right after the blue shader's closing brace, so it must be empty or
    // start with a comma. `surface` goes into the engine's connection and must name red, blue or
    // an instance that `shaders` brings. Red alone sets an ambientColor and blue alone an
    // incandescence, so the two differ in more than their diffuse colour, and a composite that
    // mixed up its layers would show in those records too.
    return R"({
  "options": {"samplesPerPixel": 1, "threads": 2, "stateShaders": ["frameBufferState"]},
  "camera": {"resolution": [24, 24], "aperture": 1.0,
             "transform": {"lookAt": {"from": [0, 0, 4], "to": [0, 0, 0], "up": [0, 1, 0]}},
             "frameBuffers": [{"frameBuffer": "beauty", "passType": 0}, {"frameBuffer": "ambient", "passType": 3},
                              {"frameBuffer": "diffuse", "passType": 5},
                              {"frameBuffer": "incandescence", "passType": 22}]},
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "red", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.9, 0.2, 0.1], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.8, "ambientColor": [0.1, 0.05, 0.05], "refractiveIndex": 1}},
    {"name": "blue", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.1, 0.3, 0.9], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.7, "incandescence": [0.05, 0.05, 0.2], "refractiveIndex": 1}})" +
           shaders + R"(,
    {"name": "engine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": ")" +
           surface + R"("}}},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1.2, "emitDiffuse": true, "emitSpecular": true}},
    {"name": "skyLight", "shader": "keloVornAmbientLight", "parameters": {"colour": [0.3, 0.3, 0.4], "intensity": 1}}
  ],
  "materials": [{"name": "ball", "shader": "engine"}],
  "lights": [{"name": "sun", "shader": "sunLight", "kind": "directional", "transform": {"rotate": [-30, 30, 0]}},
             {"name": "sky", "shader": "skyLight", "transform": {"translate": [0, 5, 0]}}],
  "objects": [{"name": "ball", "sphere": {"center": [0, 0, 0], "radius": 1.4}, "material": "ball"}]
})";
}

// A layered shader in frame-buffer mode 1 over the given layers (JSON).
std::string layeredShader(const std::string& layers) {
    // The text starts with the comma that sphereScene needs before an extra shader, and the
    // instance is called "stack", which is the name to pass as the surface. `layers` holds the
    // layer objects without the enclosing brackets, separated by commas, the front layer first.
    // The layers connect to red and blue by name, so this text only works inside sphereScene.
    return R"(,
    {"name": "stack", "shader": "keloVornLayeredShader",
     "parameters": {"frameBufferMode": 1, "weightByLayerOpacity": 1, "matteOpacityMode": 1, "matteOpacity": 1,
                    "layers": [)" +
           layers + "]}}";
}

// Each call has a scratch directory of its own, so the fixed names for the scene and its image can
// be used again for every render within one test.
ExrReadback renderScene(const std::string& scene) {
    ScratchDirectory scratch;
    return renderSpp1(scratch, scratch.write("scene.json", scene), "scene");
}

// The named layers are the frame buffers that sphereScene's camera declares, so a name added here
// needs a buffer there. "rgba" is the rendered colour itself, whose channels are looked up through
// channelOf and not by joining the name and the suffix.
const char* const layers[] = {"beauty", "ambient", "diffuse", "incandescence", "rgba"};

TEST(LayeredRender, OneOpaqueLayerRendersAsItsMaterialAlone) {
    const ExrReadback alone = renderScene(sphereScene("", "red"));
    // Transparency 0 gives the layer an opacity of 1, so its weight is 1 and nothing is left for
    // what lies behind it. The stack must then pass on red's records unchanged.
    const ExrReadback layered = renderScene(sphereScene(
        layeredShader(
            R"({"color": {"connect": "red"}, "transparency": [0, 0, 0, 1], "glowColor": [0, 0, 0, 0]})"),
        "stack"));
    // The loop below walks the layered image and reads the other one at the same coordinates, so
    // both need the same size.
    ASSERT_EQ(alone.width, layered.width);
    for (const char* layer : layers) {
        EXPECT_EQ(countMismatches(layered, layer,
                                  [&](int x, int y, const char* c) {
                                      // With a weight of 1 nothing is scaled or blended, so the
                                      // tolerance is ten times tighter than in the test of two
                                      // half-covering layers.
                                      return std::fabs(layered.at(vorn::test::channelOf(layer, c), x, y) -
                                                       alone.at(vorn::test::channelOf(layer, c), x, y)) <
                                             1e-6f;
                                  }),
                  0);
    }
}

// Layer opacities 0.5 and 0.5 weighted by opacity: each record holds
// 0.5 red + (1 - 0.5) 0.5 blue.
TEST(LayeredRender, HalfCoveringLayersCompositeEveryPassRecord) {
    // Each material is rendered alone under the same camera and lights, and the expected composite
    // is built from these two images. No shading result has to be written into the test, only the
    // layer weights.
    const ExrReadback red = renderScene(sphereScene("", "red"));
    const ExrReadback blue = renderScene(sphereScene("", "blue"));
    const ExrReadback layered = renderScene(sphereScene(
        layeredShader(
            R"({"color": {"connect": "red"}, "transparency": [0.5, 0.5, 0.5, 1], "glowColor": [0, 0, 0, 0]},
               {"color": {"connect": "blue"}, "transparency": [0.5, 0.5, 0.5, 1], "glowColor": [0, 0, 0, 0]})"),
        "stack"));
    for (const char* layer : {"beauty", "ambient", "diffuse", "incandescence"}) {
        EXPECT_EQ(countMismatches(layered, layer,
                                  [&](int x, int y, const char* c) {
                                      const std::string channel = std::string(layer) + c;
                                      // The front layer takes half and lets half through, and the
                                      // back layer takes half of that, which makes 0.25. Where red
                                      // holds 0.8 and blue 0.4, the record must be 0.4 + 0.1 =
                                      // 0.5. Weights that do not add up to 1 are right here, as a
                                      // quarter stays uncovered. Swapping the layers would swap
                                      // the weights and fail.
                                      const float expected =
                                          0.5f * red.at(channel, x, y) + 0.25f * blue.at(channel, x, y);
                                      return std::fabs(layered.at(channel, x, y) - expected) < 1e-5f;
                                  }),
                  0);
    }
}

// Two squares side by side, each seen by one pixel, whose surface colour is a
// colour utility's result: gamma on the left, contrast on the right.
const char* const utilityScene = R"({
  "options": {"samplesPerPixel": 1, "threads": 1, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [2, 1], "projection": "orthographic", "aperture": 2,
    "transform": {"lookAt": {"from": [0, 0, 5], "to": [0, 0, 0], "up": [0, 1, 0]}},
    "frameBuffers": [{"frameBuffer": "beauty", "passType": 0}]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "gamma", "shader": "keloVornGamma", "parameters": {"input": [-0.5, 0.25, 2], "gamma": [0.5, 0.5, 0]}},
    {"name": "contrast", "shader": "keloVornContrast",
     "parameters": {"input": [2, 2, 3], "contrast": [1, 2, 0.5], "bias": [0.5, 0.5, 0.5]}},
    {"name": "gammaSurface", "shader": "keloVornSurfaceShader",
     "parameters": {"writeOperation": 1, "color": {"connect": "gamma"}, "matteOpacity": [1, 1, 1, 1], "opacity": [1, 1, 1, 1]}},
    {"name": "contrastSurface", "shader": "keloVornSurfaceShader",
     "parameters": {"writeOperation": 1, "color": {"connect": "contrast"}, "matteOpacity": [1, 1, 1, 1], "opacity": [1, 1, 1, 1]}},
    {"name": "gammaEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "gammaSurface"}}},
    {"name": "contrastEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "contrastSurface"}}}
  ],
  "materials": [{"name": "gammaMaterial", "shader": "gammaEngine"}, {"name": "contrastMaterial", "shader": "contrastEngine"}],
  "objects": [
    {"name": "left", "mesh": {"positions": [[-1, -1, 0], [0, -1, 0], [0, 1, 0], [-1, 1, 0]], "triangles": [[0, 1, 2], [0, 2, 3]]},
     "material": "gammaMaterial"},
    {"name": "right", "mesh": {"positions": [[0, -1, 0], [1, -1, 0], [1, 1, 0], [0, 1, 0]], "triangles": [[0, 1, 2], [0, 2, 3]]},
     "material": "contrastMaterial"}
  ]
})";

// Gamma x^(1 / g) and contrast (bias 0.5: t = 2x, above 1 the curve is
// 1 - 0.5 (2 - t)^c) keep every finite result, negative channels and high
// dynamic range included; only a result that is not a number or infinite is
// replaced (gamma: the input; contrast: saturated at 1).
TEST(LayeredRender, ColourUtilitiesKeepEveryFiniteResult) {
    const ExrReadback image = renderScene(utilityScene);
    // The cases read column 0 for gamma and column 1 for contrast, so both must exist.
    ASSERT_EQ(image.width, 2);
    struct Case {
        const char* what;
        int x;
        const char* channel;
        float expected;
    };
    // Gamma 0.5 squares its input, so -0.5 gives 0.25, while gamma 0 makes the exponent infinite
    // and the input 2 comes back. For contrast, input 2 gives t = 4: with c = 1 the result is 1 -
    // 0.5 (-2) = 2, and with c = 2 it is 1 - 0.5 * 4 = -1. Input 3 gives t = 6, and the square
    // root of -4 is not a number, hence 1.
    const Case cases[] = {
        {"gamma 0.5 of -0.5", 0, ".R", 0.25f},      {"gamma 0.5 of 0.25", 0, ".G", 0.0625f},
        {"gamma 0 of 2 (infinite)", 0, ".B", 2.0f}, {"contrast 1 of 2", 1, ".R", 2.0f},
        {"contrast 2 of 2", 1, ".G", -1.0f},        {"contrast 0.5 of 3 (not a number)", 1, ".B", 1.0f},
    };
    for (const Case& c : cases) {
        // The values must reach both the rendered colour and the beauty buffer without being
        // clamped, the -1 and the 2 included.
        for (const char* layer : {"rgba", "beauty"}) {
            EXPECT_NEAR(image.at(vorn::test::channelOf(layer, c.channel), c.x, 0), c.expected, 1e-6f)
                << c.what << " in " << layer;
        }
    }
}

} // namespace
