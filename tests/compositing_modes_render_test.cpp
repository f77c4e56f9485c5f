// Every Surface material and the ramp shader (an angle and a brightness
// colour input) rendered end to end by vornrender in every compositing mode
// of the base state: the beauty is the image the mode composes (the ambient
// term alone, the highlight and reflection alone, the shadow ratio with a
// black colour, ...) and the shadow pass is what the shadows took from the
// beauty. A sphere of the material stands on a floor of the same material,
// lit by a shadowing sun and an ambient light of the library, so that
// ambient, diffuse, highlight, reflection and shadows all reach the image.
#include "render_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using vorn::test::ExrReadback;
using vorn::test::renderSceneFile;
using vorn::test::ScratchDirectory;

struct Family {
    const char* shader;
    const char* parameters; // beyond the ones every material is given
};

const Family families[] = {
    {"keloVornLambert", R"("color": [0.7, 0.4, 0.3], "translucence": 0.4, "translucenceDepth": 0.3)"},
    {"keloVornPhong",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [0.8, 0.8, 0.8], "cosinePower": 30, "reflectivity": 0.3,
                        "reflectionLimit": 2, "reflectionRays": 1, "reflectedSpecularFactor": 1)"},
    {"keloVornPhongE",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [0.9, 0.9, 0.9], "roughness": 0.4, "highlightSize": 0.25,
                         "whiteness": [0.3, 0.3, 0.3], "reflectivity": 0.15, "reflectionLimit": 2,
                         "reflectionRays": 1, "reflectedSpecularFactor": 1)"},
    {"keloVornPhong",
     R"("color": [0.3, 0.5, 0.7], "transparency": [0.4, 0.4, 0.4], "specularColor": [0.8, 0.8, 0.8],
                        "cosinePower": 30)"},
    {"keloVornBlinn",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [1, 1, 1], "eccentricity": 0.25, "specularRollOff": 0.6,
                        "reflectivity": 0.4, "reflectionLimit": 2, "reflectionRays": 1,
                        "reflectedSpecularFactor": 1)"},
    {"keloVornAnisotropic",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [0.6, 0.6, 0.5], "reflectivity": 0.2, "reflectionLimit": 2,
                              "reflectionRays": 1, "reflectedSpecularFactor": 1,
                              "tangentU": {"connect": "brushDirection"}, "correlationLengthU": 2.0,
                              "correlationLengthV": 12.0, "surfaceRoughness": 0.1, "fresnelIndex": 8)"},
    {"keloVornHairTubeShader",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [0.6, 0.55, 0.5], "specularPower": 20, "tilt": 10,
                                 "secondarySpecularPower": 8, "secondarySpecularWeight": 0.4)"},
    {"keloVornRampShader", R"("colorInput": 0, "shadowMode": 1, "shadowColor": [0.35, 0.1, 0.4],
                             "colorRamp": [{"position": 0, "color": [0.2, 0.1, 0.3], "interpolation": 1},
                                           {"position": 1, "color": [0.8, 0.6, 0.4], "interpolation": 1}],
                             "eccentricity": 0.3, "specularity": 0.6, "eyeRaySpecularFactor": 1,
                             "specularColorRamp": [{"position": 0, "color": [1, 1, 1], "interpolation": 0}],
                             "specularRollOffRamp": [{"position": 0, "value": 1, "interpolation": 0}],
                             "reflectivityRamp": [{"position": 0, "value": 0.3, "interpolation": 0}],
                             "reflectionLimit": 2, "reflectionRays": 1)"},
    {"keloVornRampShader", R"("colorInput": 3, "shadowMode": 2, "shadowColor": [0.15, 0.05, 0.25],
                             "shadowThreshold": 0.3,
                             "colorRamp": [{"position": 0, "color": [0.05, 0.15, 0.1], "interpolation": 1},
                                           {"position": 1, "color": [0.3, 0.9, 0.6], "interpolation": 1}],
                             "eccentricity": 0.1, "specularity": 1, "eyeRaySpecularFactor": 1,
                             "specularColorRamp": [{"position": 0, "color": [1, 1, 1], "interpolation": 0}],
                             "specularRollOffRamp": [{"position": 0, "value": 1, "interpolation": 0}])"},
};

void PrintTo(const Family& family, std::ostream* out) {
    *out << family.shader;
}

std::string sceneOf(const Family& family, int mode) {
    return R"({
  "options": {"samplesPerPixel": 1, "shadows": "on", "traceDepth": 3, "stateShaders": ["frameBufferState"]},
  "base": {"compositingMode": )" +
           std::to_string(mode) + R"(},
  "camera": {
    "resolution": [32, 20], "aperture": 1.0,
    "transform": {"lookAt": {"from": [0, 2.4, 6], "to": [0, 0.5, 0], "up": [0, 1, 0]}},
    "frameBuffers": [
      {"frameBuffer": "beauty", "pass": "beauty", "includeShadows": true, "compositeTransparency": true},
      {"frameBuffer": "shadow", "pass": "shadow", "includeShadows": true, "compositeTransparency": true},
      {"frameBuffer": "beautyNoShadow", "pass": "beautyNoShadow", "compositeTransparency": true}
    ]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "opaqueShadow", "shader": "keloVornFastShadow"},
    {"name": "brushDirection", "shader": "foreignVector", "parameters": {"value": [1, 0, 0]}},
    {"name": "surface", "shader": ")" +
           family.shader + R"(",
     "parameters": {"writeOperation": 1, "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.8, "ambientColor": [0.2, 0.2, 0.2], "refractiveIndex": 1, )" +
           family.parameters + R"(}},
    {"name": "engine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "surface"}}},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 0.95, 0.85], "intensity": 1.2, "emitDiffuse": true, "emitSpecular": true,
                    "useRayTraceShadows": true, "shadowColour": [0, 0, 0], "shadowRays": 1, "rayDepthLimit": 4}},
    {"name": "skyLight", "shader": "keloVornAmbientLight",
     "parameters": {"colour": [0.5, 0.6, 1.0], "intensity": 0.3, "ambientShade": 0.5, "lightRadius": 3,
                    "useRayTraceShadows": true, "shadowColour": [0, 0, 0], "shadowRays": 2, "rayDepthLimit": 2}}
  ],
  "materials": [{"name": "material", "shader": "engine", "shadow": "opaqueShadow"}],
  "lights": [
    {"name": "sun", "shader": "sunLight", "kind": "directional",
     "transform": {"lookAt": {"from": [4, 6, 3], "to": [0, 0, 0], "up": [0, 1, 0]}}},
    {"name": "sky", "shader": "skyLight", "transform": {"translate": [0.5, 10, 0.3]}}
  ],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "material"},
    {"name": "ball", "sphere": {"center": [0, 0.8, 0], "radius": 0.8}, "material": "material"}
  ]
})";
}

// The largest green value of a layer.
float largestGreen(const ExrReadback& image, const std::string& layer) {
    float m = 0.0f;
    for (float v : image.pixels.at(vorn::test::channelOf(layer, ".G"))) {
        m = std::max(m, v);
    }
    return m;
}

class CompositingModesRender : public testing::TestWithParam<std::tuple<Family, int>> {};

// Modes 0 (everything), 1 (no shadows), 2 (the shadow ratio alone), 3 (the
// ambient term), 4 (no highlight nor reflection), 5 (highlight and
// reflection), 6 (as the renderer's mode asks) and one the table does not know.
TEST_P(CompositingModesRender, TheBeautyIsTheImageAndTheShadowWhatTheShadowsTook) {
    const auto& [family, mode] = GetParam();
    ScratchDirectory scratch;
    const auto rendered =
        renderSceneFile(scratch, scratch.write("scene.json", sceneOf(family, mode)), "scene");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    vorn::test::expectBeautyIsTheColour(image);
    vorn::test::expectShadowIsTheRemovedLight(image);
    if (mode == 0) {
        EXPECT_GT(largestGreen(image, "rgba"), 0.1f);
        EXPECT_GT(largestGreen(image, "shadow"), 0.05f);
    }
}

std::string caseName(const testing::TestParamInfo<std::tuple<Family, int>>& info) {
    const auto& [family, mode] = info.param;
    return std::string(family.shader + 8) + "_" + std::to_string(info.index / 8) + "_mode" +
           std::to_string(mode);
}

INSTANTIATE_TEST_SUITE_P(EveryMaterialAndMode, CompositingModesRender,
                         testing::Combine(testing::ValuesIn(families), testing::Range(0, 8)), caseName);

} // namespace
