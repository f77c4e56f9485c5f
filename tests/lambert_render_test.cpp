// Lambert objects rendered end to end by vornrender, read back the way a
// compositor reads the passes: the component passes add up to the beauty, and
// the per-light diffuse passes (one record per light, chosen by the lights'
// pass masks) add up to the diffuse pass of all lights.
//
// The sums hold for opaque Lambert objects. A transparent surface's beauty
// takes its lit terms, indirect light and scatter through its opacity while
// the component passes keep them whole, and its refraction reaches the beauty
// from the rays behind it; a specular material adds its highlight and
// reflection, which are no component listed here.
#include "render_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::test::ExrReadback;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// Passes by index: 0 beauty, 1 ambient, 2 diffuse, 3 diffuseKey, 4 diffuseFill,
// 5 indirect, 6 scatter, 7 incandescence. The key light leaves out pass 4,
// the fill light pass 3.
const char* const scene = R"({
  "options": {"samplesPerPixel": 2, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [8, 6], "aperture": 1.2,
    "transform": {"lookAt": {"from": [0, 2, 5], "to": [0, 0.6, 0], "up": [0, 1, 0]}},
    "frameBuffers": [
      {"frameBuffer": "beauty", "passType": 0, "includeShadows": true},
      {"frameBuffer": "ambient", "passType": 3},
      {"frameBuffer": "diffuse", "passType": 5, "includeShadows": true},
      {"frameBuffer": "diffuseKey", "passType": 5, "includeShadows": true},
      {"frameBuffer": "diffuseFill", "passType": 5, "includeShadows": true},
      {"frameBuffer": "indirect", "passType": 9},
      {"frameBuffer": "scatter", "passType": 21},
      {"frameBuffer": "incandescence", "passType": 22}
    ]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "bounce", "shader": "foreignEnvironment", "parameters": {"color": [0.3, 0.4, 0.5, 1]}},
    {"name": "leaf", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.3, 0.7, 0.3], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.8, "ambientColor": [0.1, 0.1, 0.1], "translucence": 0.5,
                    "translucenceDepth": 0.3, "indirectInput": {"connect": "bounce"},
                    "indirectTint": [0.5, 0.5, 0.5], "refractiveIndex": 1}},
    {"name": "lamp", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.9, 0.8, 0.6], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.6, "incandescence": [0.5, 0.4, 0.1], "refractiveIndex": 1,
                    "scatterColor": [0.8, 0.5, 0.3], "scatterRadius": 0.3, "scatterDensity": 4,
                    "scatterFalloff": 1, "scatterLimit": 2}},
    {"name": "ground", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.7, 0.7, 0.7], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.9, "ambientColor": [0.05, 0.05, 0.08], "refractiveIndex": 1}},
    {"name": "leafEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "leaf"}}},
    {"name": "lampEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "lamp"}}},
    {"name": "groundEngine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "ground"}}},
    {"name": "keyLight", "shader": "foreignPointLight",
     "parameters": {"color": [1, 0.9, 0.8], "intensity": 20, "shadows": true, "decay": 2}},
    {"name": "fillLight", "shader": "foreignPointLight",
     "parameters": {"color": [0.4, 0.5, 1.0], "intensity": 0.5, "shadows": true, "decay": 0}}
  ],
  "materials": [
    {"name": "leafMaterial", "shader": "leafEngine"},
    {"name": "lampMaterial", "shader": "lampEngine"},
    {"name": "groundMaterial", "shader": "groundEngine"}
  ],
  "lights": [
    {"name": "key", "shader": "keyLight", "transform": {"translate": [2, 4, 2]}, "passMask": "FE",
     "area": {"shape": "rectangle", "edgeU": [1, 0, 0], "edgeV": [0, 0, 1], "samples": 4}},
    {"name": "fill", "shader": "fillLight", "kind": "directional", "transform": {"rotate": [-50, -30, 0]},
     "passMask": "7F"}
  ],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "groundMaterial"},
    {"name": "left", "sphere": {"center": [-0.8, 0.7, 0], "radius": 0.7}, "material": "leafMaterial"},
    {"name": "right", "sphere": {"center": [0.9, 0.5, 0.3], "radius": 0.5}, "material": "lampMaterial"}
  ]
})";

const char* const rgb[] = {".R", ".G", ".B"};

float sumOf(const ExrReadback& image, const std::vector<std::string>& layers, const char* channel, int x,
            int y) {
    float sum = 0.0f;
    for (const std::string& layer : layers) {
        sum += image.at(layer + channel, x, y);
    }
    return sum;
}

bool anywhereAbove(const ExrReadback& image, const std::string& layer, float limit) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(layer + ".R", x, y) > limit) {
                return true;
            }
        }
    }
    return false;
}

// The scene rendered once for the suite.
struct Rendered {
    ScratchDirectory scratch;
    vorn::test::RenderRun run;
    ExrReadback image;
    std::string readError;
};

const Rendered& rendered() {
    static const std::unique_ptr<Rendered> once = [] {
        auto r = std::make_unique<Rendered>();
        const std::string file = r->scratch.write("scene.json", scene);
        r->run = runVornrender(r->scratch, "'" + file + "' -o '" + r->scratch.file("out") + "'");
        vorn::test::readExr(r->scratch.file("out/scene.exr"), r->image, r->readError);
        return r;
    }();
    return *once;
}

class LambertRender : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(rendered().run.exitCode, 0) << rendered().run.err;
        ASSERT_TRUE(rendered().readError.empty()) << rendered().readError;
    }

    const ExrReadback& image = rendered().image;

    // Every pixel's rgb of `total` against the sum of `parts`.
    void expectSums(const std::string& total, const std::vector<std::string>& parts) const {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                for (const char* channel : rgb) {
                    EXPECT_NEAR(image.at(total + channel, x, y), sumOf(image, parts, channel, x, y), 1e-4f)
                        << total << channel << " at " << x << ", " << y;
                }
            }
        }
    }
};

TEST_F(LambertRender, TheComponentPassesAddUpToTheBeauty) {
    const std::vector<std::string> components = {"ambient", "diffuse", "indirect", "scatter",
                                                 "incandescence"};
    for (const char* layer : {"ambient", "diffuse", "indirect", "scatter", "incandescence"}) {
        EXPECT_TRUE(anywhereAbove(image, layer, 0.01f)) << layer << " takes part in the sum";
    }
    expectSums("beauty", components);
}

TEST_F(LambertRender, ThePerLightDiffusePassesAddUpToTheDiffusePass) {
    EXPECT_TRUE(anywhereAbove(image, "diffuseKey", 0.01f));
    EXPECT_TRUE(anywhereAbove(image, "diffuseFill", 0.01f));
    expectSums("diffuse", {"diffuseKey", "diffuseFill"});
}

} // namespace
