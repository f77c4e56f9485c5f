// The ramp shader rendered end to end by vornrender and read back from the
// EXR: in the demo scene the shadow pass is the unshadowed beauty minus the
// beauty, the beauty is the rendered colour and, where the surface is opaque,
// the sum of its components, and the per-light highlights add up to the
// highlight; per-light diffuse records of a light-angle ramp add up to the
// diffuse pass; a material without a matte-opacity mode writes only the
// passes that need no matte.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vorn::test::ExrReadback;
using vorn::test::renderSceneFile;
using vorn::test::ScratchDirectory;
using Rendered = vorn::test::RenderedScene;

const char* const rgb[] = {".R", ".G", ".B"};

float sumOf(const ExrReadback& image, const std::vector<std::string>& layers, const char* channel, int x,
            int y) {
    float sum = 0.0f;
    for (const std::string& layer : layers) {
        sum += image.at(layer + channel, x, y);
    }
    return sum;
}

// Counts the pixels and channels where `expected(x, y, channel)` is not within
// 1e-4 of layer `total`, failing for the first few; pixels where `skip` holds
// are left out.
template <typename Expected, typename Skip>
int mismatches(const ExrReadback& image, const std::string& total, Expected expected, Skip skip) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (skip(x, y)) {
                continue;
            }
            for (const char* c : rgb) {
                const float want = expected(x, y, c);
                const float got = image.at(total + c, x, y);
                if (!(std::fabs(got - want) <= 1e-4f) && ++count <= 5) {
                    ADD_FAILURE() << total << c << " at " << x << ", " << y << ": " << got << " against "
                                  << want;
                }
            }
        }
    }
    return count;
}

int sumMismatches(const ExrReadback& image, const std::string& total, const std::vector<std::string>& parts) {
    return mismatches(
        image, total, [&](int x, int y, const char* c) { return sumOf(image, parts, c, x, y); },
        [](int, int) { return false; });
}

float largest(const ExrReadback& image, const std::string& channel) {
    float m = 0.0f;
    for (float v : image.pixels.at(channel)) {
        m = std::fmax(m, v);
    }
    return m;
}

TEST(RampRender, TheDemoScenesPassesAgreeWithItsImage) {
    ScratchDirectory scratch;
    const Rendered rendered = renderSceneFile(scratch, VORN_RAMP_SCENE, "ramp", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    for (const auto& [channel, values] : image.pixels) {
        for (float v : values) {
            ASSERT_TRUE(std::isfinite(v)) << channel;
        }
    }
    for (const char* layer : {"shadow", "specularKey", "specularFill", "diffuseKey", "diffuseFill",
                              "reflection", "incandescence", "translucence", "transparency"}) {
        EXPECT_GT(largest(image, std::string(layer) + ".R"), 0.05f) << layer;
    }
    EXPECT_EQ(mismatches(
                  image, "shadow",
                  [&](int x, int y, const char* c) {
                      return image.at(std::string("beautyNoShadow") + c, x, y) -
                             image.at(std::string("beauty") + c, x, y);
                  },
                  [](int, int) { return false; }),
              0);
    EXPECT_EQ(sumMismatches(image, "beauty", {"rgba"}), 0);
    EXPECT_EQ(sumMismatches(image, "specular", {"specularKey", "specularFill"}), 0);
    // The diffuse pass is the light reaching the surface, before its transparency.
    EXPECT_EQ(mismatches(
                  image, "beauty",
                  [&](int x, int y, const char* c) {
                      return sumOf(image, {"diffuse", "specular", "reflection", "incandescence"}, c, x, y);
                  },
                  [&](int x, int y) { return image.at("transparency.R", x, y) > 0.0f; }),
              0);
}

// A ramp sphere under two lights with a record of each; `material` replaces
// parameters of the sphere's ramp shader.
std::string twoLightScene(const std::string& material) {
    return R"({
  "options": {"samplesPerPixel": 1, "threads": 2, "stateShaders": ["frameBufferState"]},
  "camera": {"resolution": [32, 24], "aperture": 1.0,
             "transform": {"lookAt": {"from": [0, 1.5, 5], "to": [0, 0.4, 0], "up": [0, 1, 0]}},
             "frameBuffers": [{"frameBuffer": "beauty", "passType": 0, "includeShadows": true},
                              {"frameBuffer": "diffuse", "passType": 5, "includeShadows": true},
                              {"frameBuffer": "diffuseKey", "passType": 5, "includeShadows": true},
                              {"frameBuffer": "diffuseFill", "passType": 5, "includeShadows": true},
                              {"frameBuffer": "specular", "passType": 7, "includeShadows": true},
                              {"frameBuffer": "irradiance", "passType": 10, "includeShadows": true},
                              {"frameBuffer": "shadow", "passType": 12},
                              {"frameBuffer": "lambertFactor", "passType": 27},
                              {"frameBuffer": "normal", "passType": 32},
                              {"frameBuffer": "beautyNoShadow", "passType": 34}]},
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "opaqueShadow", "shader": "keloVornFastShadow"},
    {"name": "ramp", "shader": "keloVornRampShader",
     "parameters": {"writeOperation": 1, "refractiveIndex": 1, "diffuse": 0.8, "colorInput": 0,
                    "colorRamp": [{"position": 0, "color": [0.1, 0.1, 0.3], "interpolation": 1},
                                  {"position": 1, "color": [0.9, 0.6, 0.3], "interpolation": 1}],
                    "eccentricity": 0.3, "specularity": 0.5,
                    "specularRollOffRamp": [{"position": 0, "value": 1, "interpolation": 0}],
                    "specularColorRamp": [{"position": 0, "color": [1, 1, 1], "interpolation": 0}],
                    "eyeRaySpecularFactor": 1)" +
           material + R"(}},
    {"name": "engine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "ramp"}}},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1, "emitDiffuse": true, "emitSpecular": true,
                    "useRayTraceShadows": true, "shadowColour": [0, 0, 0], "shadowRays": 1}},
    {"name": "rimLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [0.4, 0.5, 0.9], "intensity": 1, "emitDiffuse": true, "emitSpecular": true,
                    "useRayTraceShadows": true, "shadowColour": [0, 0, 0], "shadowRays": 1}}
  ],
  "materials": [{"name": "rampMaterial", "shader": "engine", "shadow": "opaqueShadow"}],
  "lights": [
    {"name": "sun", "shader": "sunLight", "kind": "directional",
     "transform": {"lookAt": {"from": [2, 5, 3], "to": [0, 0, 0], "up": [0, 1, 0]}}, "passMask": "BFF"},
    {"name": "rim", "shader": "rimLight", "kind": "directional",
     "transform": {"lookAt": {"from": [-4, 2, 1], "to": [0, 0, 0], "up": [0, 1, 0]}}, "passMask": "7FF"}
  ],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "rampMaterial"},
    {"name": "ball", "sphere": {"center": [0, 0.7, 0], "radius": 0.7}, "material": "rampMaterial"}
  ]
})";
}

Rendered renderText(const ScratchDirectory& scratch, const std::string& text) {
    return renderSceneFile(scratch, scratch.write("scene.json", text), "scene");
}

TEST(RampRender, PerLightDiffuseRecordsOfALightAngleRampAddUpToTheDiffusePass) {
    ScratchDirectory scratch;
    const Rendered rendered =
        renderText(scratch, twoLightScene(R"(, "matteOpacityMode": 1, "matteOpacity": 1)"));
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    EXPECT_GT(largest(image, "diffuseKey.R"), 0.05f);
    EXPECT_GT(largest(image, "diffuseFill.B"), 0.05f);
    EXPECT_EQ(sumMismatches(image, "diffuse", {"diffuseKey", "diffuseFill"}), 0);
    EXPECT_EQ(sumMismatches(image, "beauty", {"diffuse", "specular"}), 0);
}

TEST(RampRender, WithoutAMatteOpacityModeOnlyTheLightAndNormalPassesAreWritten) {
    ScratchDirectory scratch;
    const Rendered rendered = renderText(scratch, twoLightScene(R"(, "matteOpacityMode": 0)"));
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    for (const char* layer : {"irradiance", "lambertFactor", "normal"}) {
        EXPECT_GT(largest(image, std::string(layer) + ".R"), 0.05f) << layer;
    }
    for (const char* layer : {"beauty", "diffuse", "diffuseKey", "specular", "shadow", "beautyNoShadow"}) {
        for (const char* c : rgb) {
            EXPECT_EQ(largest(image, std::string(layer) + c), 0.0f) << layer << c;
        }
    }
}

} // namespace
