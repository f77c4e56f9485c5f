// The ramp shader rendered end to end by vornrender and read back from the
// EXR: in the demo scene the shadow pass is the unshadowed beauty minus the
// beauty, the beauty is the rendered colour and, where the surface is opaque,
// the sum of its components, and the per-light highlights add up to the
// highlight; per-light diffuse records of a light-angle ramp add up to the
// diffuse pass; a material without a matte-opacity mode writes only the
// passes that need no matte; compositing modes without the lights agree too.
#include "light_scene_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vorn::test::expectLayerIsTheSum;
using vorn::test::ExrReadback;
using vorn::test::largestValue;
using vorn::test::renderSceneFile;
using vorn::test::renderSceneText;
using vorn::test::ScratchDirectory;
using Rendered = vorn::test::RenderedScene;

// The beauty against its components wherever the surface is opaque: the
// diffuse pass is the light reaching the surface, before its transparency.
int opaqueComponentMismatches(const ExrReadback& image) {
    return vorn::test::countMismatches(image, "beauty from its components", [&](int x, int y, const char* c) {
        float sum = 0.0f;
        for (const char* part : {"diffuse", "specular", "reflection", "incandescence"}) {
            sum += image.at(std::string(part) + c, x, y);
        }
        return image.at("transparency.R", x, y) > 0.0f ||
               std::fabs(image.at(std::string("beauty") + c, x, y) - sum) <= 1e-4f;
    });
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
        EXPECT_GT(largestValue(image, layer), 0.05f) << layer;
    }
    vorn::test::expectShadowIsTheRemovedLight(image);
    vorn::test::expectBeautyIsTheColour(image);
    EXPECT_EQ(expectLayerIsTheSum(image, "specular", {{"specularKey", 1.0f}, {"specularFill", 1.0f}}), 0);
    EXPECT_EQ(opaqueComponentMismatches(image), 0);
}

// Compositing modes 3 (ambient only) and 6 without the renderer's query skip
// the light loop; the highlight scratch the beauty and shadow passes are
// finished from is still cleared first, so nothing another ray left there
// reaches them.
TEST(RampRender, ModesThatSkipTheLightsStillAgreeWithTheImage) {
    for (const std::string mode : {"3", "6"}) {
        ScratchDirectory scratch;
        const std::string scene = vorn::test::editedScene(
            VORN_RAMP_SCENE,
            {{R"("camera": {)", R"("base": {"compositingMode": )" + mode + R"(}, "camera": {)"}});
        const Rendered rendered =
            renderSceneFile(scratch, scratch.write("modes.json", scene), "modes", "--spp 1");
        ASSERT_TRUE(rendered.ok) << mode;
        SCOPED_TRACE("compositing mode " + mode);
        vorn::test::expectBeautyIsTheColour(rendered.image);
        vorn::test::expectShadowIsTheRemovedLight(rendered.image);
    }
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

TEST(RampRender, PerLightDiffuseRecordsOfALightAngleRampAddUpToTheDiffusePass) {
    const Rendered rendered = renderSceneText(twoLightScene(R"(, "matteOpacityMode": 1, "matteOpacity": 1)"));
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    EXPECT_GT(largestValue(image, "diffuseKey"), 0.05f);
    EXPECT_GT(largestValue(image, "diffuseFill"), 0.05f);
    EXPECT_EQ(expectLayerIsTheSum(image, "diffuse", {{"diffuseKey", 1.0f}, {"diffuseFill", 1.0f}}), 0);
    EXPECT_EQ(expectLayerIsTheSum(image, "beauty", {{"diffuse", 1.0f}, {"specular", 1.0f}}), 0);
}

TEST(RampRender, WithoutAMatteOpacityModeOnlyTheLightAndNormalPassesAreWritten) {
    const Rendered rendered = renderSceneText(twoLightScene(R"(, "matteOpacityMode": 0)"));
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    for (const char* layer : {"irradiance", "lambertFactor", "normal"}) {
        EXPECT_GT(largestValue(image, layer), 0.05f) << layer;
    }
    for (const char* layer : {"beauty", "diffuse", "diffuseKey", "specular", "shadow", "beautyNoShadow"}) {
        EXPECT_EQ(largestValue(image, layer), 0.0f) << layer;
    }
}

} // namespace
