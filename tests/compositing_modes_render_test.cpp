// Every Surface material and the ramp shader (an angle and a brightness
// colour input) rendered end to end by vornrender in every compositing mode
// of the base state: the beauty is the image the mode composes (the ambient
// term alone, the highlight and reflection alone, the shadow ratio with a
// black colour, ...), the component passes add up to it, and the shadow pass
// is what the shadows took from the beauty. A sphere of the material stands
// on a floor of the same material, lit by a shadowing sun and an ambient
// light of the library, so that ambient, diffuse, highlight, reflection and
// shadows all reach the image; or by the sun and a point light of another
// library, which fills no light data; or by the ambient light alone, casting
// no shadows; or by the sun, alone or with the ambient light, through a fog
// of the volume engine, which dims the light on its way.
#include "render_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using vorn::test::ExrReadback;
using vorn::test::renderSceneFile;
using vorn::test::ScratchDirectory;

struct Family {
    const char* name;
    const char* shader;
    const char* parameters; // beyond the ones every material is given
    // False where the component passes do not add up to the beauty by design: a
    // see-through surface's are not dimmed by its transparency, and the ramp
    // shader's ambient term has no pass of its own.
    bool componentsAddUp;
};

const Family families[] = {
    {"Lambert", "keloVornLambert",
     R"("color": [0.7, 0.4, 0.3], "translucence": 0.4, "translucenceDepth": 0.3)", true},
    {"Phong", "keloVornPhong",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [0.8, 0.8, 0.8], "cosinePower": 30, "reflectivity": 0.3,
                        "reflectionLimit": 2, "reflectionRays": 1, "reflectedSpecularFactor": 1)",
     true},
    {"PhongE", "keloVornPhongE",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [0.9, 0.9, 0.9], "roughness": 0.4, "highlightSize": 0.25,
                         "whiteness": [0.3, 0.3, 0.3], "reflectivity": 0.15, "reflectionLimit": 2,
                         "reflectionRays": 1, "reflectedSpecularFactor": 1)",
     true},
    {"SeeThroughPhong", "keloVornPhong",
     R"("color": [0.3, 0.5, 0.7], "transparency": [0.4, 0.4, 0.4], "specularColor": [0.8, 0.8, 0.8],
                        "cosinePower": 30)",
     false},
    {"Blinn", "keloVornBlinn",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [1, 1, 1], "eccentricity": 0.25, "specularRollOff": 0.6,
                        "reflectivity": 0.4, "reflectionLimit": 2, "reflectionRays": 1,
                        "reflectedSpecularFactor": 1)",
     true},
    {"Anisotropic", "keloVornAnisotropic",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [0.6, 0.6, 0.5], "reflectivity": 0.2, "reflectionLimit": 2,
                              "reflectionRays": 1, "reflectedSpecularFactor": 1,
                              "tangentU": {"connect": "brushDirection"}, "correlationLengthU": 2.0,
                              "correlationLengthV": 12.0, "surfaceRoughness": 0.1, "fresnelIndex": 8)",
     true},
    {"HairTube", "keloVornHairTubeShader",
     R"("color": [0.7, 0.4, 0.3], "specularColor": [0.6, 0.55, 0.5], "specularPower": 20, "tilt": 10,
                                 "secondarySpecularPower": 8, "secondarySpecularWeight": 0.4)",
     true},
    {"RampByAngle", "keloVornRampShader",
     R"("colorInput": 0, "shadowMode": 1, "shadowColor": [0.35, 0.1, 0.4],
                             "colorRamp": [{"position": 0, "color": [0.2, 0.1, 0.3], "interpolation": 1},
                                           {"position": 1, "color": [0.8, 0.6, 0.4], "interpolation": 1}],
                             "eccentricity": 0.3, "specularity": 0.6, "eyeRaySpecularFactor": 1,
                             "specularColorRamp": [{"position": 0, "color": [1, 1, 1], "interpolation": 0}],
                             "specularRollOffRamp": [{"position": 0, "value": 1, "interpolation": 0}],
                             "reflectivityRamp": [{"position": 0, "value": 0.3, "interpolation": 0}],
                             "reflectionLimit": 2, "reflectionRays": 1)",
     false},
    {"RampByBrightness", "keloVornRampShader",
     R"("colorInput": 3, "shadowMode": 2, "shadowColor": [0.15, 0.05, 0.25],
                             "shadowThreshold": 0.3,
                             "colorRamp": [{"position": 0, "color": [0.05, 0.15, 0.1], "interpolation": 1},
                                           {"position": 1, "color": [0.3, 0.9, 0.6], "interpolation": 1}],
                             "eccentricity": 0.1, "specularity": 1, "eyeRaySpecularFactor": 1,
                             "specularColorRamp": [{"position": 0, "color": [1, 1, 1], "interpolation": 0}],
                             "specularRollOffRamp": [{"position": 0, "value": 1, "interpolation": 0}])",
     false},
};

void PrintTo(const Family& family, std::ostream* out) {
    *out << family.name;
}

// What lights the scene: its light shaders and lights, and what else it needs.
struct Lighting {
    const char* name;
    std::string shaders;        // each preceded by a comma
    std::string lights;         // each but the first preceded by a comma
    const char* materials = ""; // each preceded by a comma
    const char* volumes = "";   // a top-level key followed by a comma, or nothing
    const char* cameraVolume = "";
    bool componentsAddUp = true; // false where something beside the material adds to the beauty
    bool castsShadows = true;
};

const std::string sunShader = R"(,
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 0.95, 0.85], "intensity": 1.2, "emitDiffuse": true, "emitSpecular": true,
                    "useRayTraceShadows": true, "shadowColour": [0, 0, 0], "shadowRays": 1, "rayDepthLimit": 4}})";
constexpr const char* sun = R"(
    {"name": "sun", "shader": "sunLight", "kind": "directional",
     "transform": {"lookAt": {"from": [4, 6, 3], "to": [0, 0, 0], "up": [0, 1, 0]}}})";

// The library's ambient light, with ray-traced soft shadows or none.
std::string skyShader(bool rayTracedShadows) {
    return std::string(R"(,
    {"name": "skyLight", "shader": "keloVornAmbientLight",
     "parameters": {"colour": [0.5, 0.6, 1.0], "intensity": 0.3, "ambientShade": 0.5, "lightRadius": 3,
                    "useRayTraceShadows": )") +
           (rayTracedShadows ? "true" : "false") + R"(, "shadowColour": [0, 0, 0], "shadowRays": 2,
                    "rayDepthLimit": 2}})";
}
constexpr const char* sky = R"(
    {"name": "sky", "shader": "skyLight", "transform": {"translate": [0.5, 10, 0.3]}})";

const Lighting ownLights{"OwnLights", sunShader + skyShader(true), std::string(sun) + "," + sky};

// The ambient light alone, casting no shadows: the shadow passes stay empty.
const Lighting unshadowedSkyAlone{"UnshadowedSkyAlone", skyShader(false), sky, "", "", "", true, false};

// A point light of another library, which fills no light data, after the
// library's sun, whose shadow transmission the records still hold. The point
// light's own shadow is in its colour, which no shadow pass can take apart.
const Lighting foreignLight{"ForeignLight", sunShader + R"(,
    {"name": "lampLight", "shader": "foreignPointLight",
     "parameters": {"color": [1, 0.9, 0.7], "intensity": 25, "shadows": true, "decay": 2}})",
                            std::string(sun) + R"(,
    {"name": "lamp", "shader": "lampLight", "transform": {"translate": [-3, 5, 3]}})"};

// A fog box of the volume engine around the sphere: the camera's rays carry
// the fog, and so do the rays from the lights to what they light. The fog's
// own colour is in the beauty, not in the material's components.
const std::string fogShaders = R"(,
    {"name": "fogShape", "shader": "foreignVolumeBox",
     "parameters": {"integrationMode": 4, "steps": 6, "corner": [-1, -1, -1], "opposite": [1, 1, 1]}},
    {"name": "fog", "shader": "foreignFog",
     "parameters": {"color": [0.3, 0.3, 0.35], "density": 0.6, "ambient": 0.05, "lit": true}},
    {"name": "fogEngine", "shader": "keloVornVolumeEngine",
     "parameters": {"primitiveInstances": ["fogBox"], "writeOperation": 0}})";
constexpr const char* fogMaterial = R"(,
                {"name": "fogMaterial", "shader": "fog", "volume": "fog"})";
constexpr const char* fogVolumes = R"(
  "volumes": [{"name": "fogBox", "primitive": "fogShape", "material": "fogMaterial",
               "transform": {"scale": [2, 1.5, 2], "translate": [0, 1.5, 0]}}],)";
constexpr const char* fogOnCamera = R"("volume": "fogEngine",)";

Lighting throughFog(const char* name, const Lighting& lighting) {
    return {name, lighting.shaders + fogShaders, lighting.lights, fogMaterial, fogVolumes, fogOnCamera,
            false};
}

// The library's sun alone through the fog, which dims its light on the way;
// and the sun with the ambient light, whose soft shadow rays meet the fog.
const Lighting sunThroughFog = throughFog("SunThroughFog", {"", sunShader, sun});
const Lighting ownLightsThroughFog = throughFog("OwnLightsThroughFog", ownLights);

void PrintTo(const Lighting& lighting, std::ostream* out) {
    *out << lighting.name;
}

bool componentsAddUp(const Family& family, const Lighting& lighting) {
    return family.componentsAddUp && lighting.componentsAddUp;
}

// The beauty and shadow passes, and the passes read at the eye ray's own
// surface that add up to the beauty where the components do, in pass-type
// order. The latter close their levels below the eye ray's, which the beauty
// passes must not feel.
constexpr const char* frameBuffers = R"(
      {"frameBuffer": "beauty", "pass": "beauty", "includeShadows": true, "compositeTransparency": true},
      {"frameBuffer": "ambient", "pass": "ambient", "includeShadows": true, "reflectionLevels": [0, 0]},
      {"frameBuffer": "diffuse", "pass": "diffuse", "includeShadows": true, "reflectionLevels": [0, 0]},
      {"frameBuffer": "specular", "pass": "specular", "includeShadows": true, "reflectionLevels": [0, 0]},
      {"frameBuffer": "shadow", "pass": "shadow", "includeShadows": true, "compositeTransparency": true},
      {"frameBuffer": "reflection", "pass": "reflection", "reflectionLevels": [0, 0]},
      {"frameBuffer": "beautyNoShadow", "pass": "beautyNoShadow", "compositeTransparency": true})";

std::string sceneOf(const Family& family, const Lighting& lighting, int mode) {
    return R"({
  "options": {"samplesPerPixel": 1, "shadows": "on", "traceDepth": 3, "stateShaders": ["frameBufferState"]},
  "base": {"compositingMode": )" +
           std::to_string(mode) + R"(},
  "camera": {
    "resolution": [32, 20], "aperture": 1.0, )" +
           lighting.cameraVolume + R"(
    "transform": {"lookAt": {"from": [0, 2.4, 6], "to": [0, 0.5, 0], "up": [0, 1, 0]}},
    "frameBuffers": [)" +
           frameBuffers + R"(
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
    {"name": "engine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "surface"}}})" +
           lighting.shaders + R"(
  ],
  "materials": [{"name": "material", "shader": "engine", "shadow": "opaqueShadow"})" +
           lighting.materials + R"(],
  "lights": [)" +
           lighting.lights + R"(
  ],)" + lighting.volumes +
           R"(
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

// The material's component passes add up to the beauty in every pixel.
void expectComponentsAddUpToTheBeauty(const ExrReadback& image) {
    using vorn::test::channelAt;
    EXPECT_EQ(vorn::test::countMismatches(
                  image, "components against the beauty",
                  [&](int x, int y, const char* c) {
                      float sum = 0.0f;
                      for (const char* layer : {"ambient", "diffuse", "specular", "reflection"}) {
                          sum += channelAt(image, layer, c, x, y);
                      }
                      return std::fabs(sum - channelAt(image, "beauty", c, x, y)) < 1e-4f;
                  }),
              0);
}

using Case = std::tuple<Family, Lighting, int>;

class CompositingModesRender : public testing::TestWithParam<Case> {};

// Modes 0 (everything), 1 (no shadows), 2 (the shadow ratio alone), 3 (the
// ambient term), 4 (no highlight nor reflection), 5 (highlight and
// reflection), 6 (as the renderer's mode asks) and one the table does not know.
TEST_P(CompositingModesRender, EveryPassAgreesWithTheImage) {
    const auto& [family, lighting, mode] = GetParam();
    ScratchDirectory scratch;
    const auto rendered =
        renderSceneFile(scratch, scratch.write("scene.json", sceneOf(family, lighting, mode)), "scene");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    vorn::test::expectBeautyIsTheColour(image);
    vorn::test::expectShadowIsTheRemovedLight(image);
    if (componentsAddUp(family, lighting)) {
        expectComponentsAddUpToTheBeauty(image);
    }
    if (mode == 0) {
        EXPECT_GT(largestGreen(image, "rgba"), 0.1f);
        if (lighting.castsShadows) {
            EXPECT_GT(largestGreen(image, "shadow"), 0.05f);
        }
    }
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    const auto& [family, lighting, mode] = info.param;
    return std::string(family.name) + "_" + lighting.name + "_mode" + std::to_string(mode);
}

INSTANTIATE_TEST_SUITE_P(EveryMaterialAndMode, CompositingModesRender,
                         testing::Combine(testing::ValuesIn(families),
                                          testing::Values(ownLights, foreignLight), testing::Range(0, 8)),
                         caseName);

// An ambient light without shadows leaves a shadow pass nothing to take.
INSTANTIATE_TEST_SUITE_P(AmbientLightAlone, CompositingModesRender,
                         testing::Combine(testing::Values(families[0], families[7], families[8]),
                                          testing::Values(unshadowedSkyAlone), testing::Range(0, 8)),
                         caseName);

// The fog dims the light alike for every material: one without reflections,
// one with, and one lit along its tangent show it.
INSTANTIATE_TEST_SUITE_P(ThroughFog, CompositingModesRender,
                         testing::Combine(testing::Values(families[0], families[1], families[6]),
                                          testing::Values(sunThroughFog, ownLightsThroughFog),
                                          testing::Range(0, 8)),
                         caseName);

} // namespace
