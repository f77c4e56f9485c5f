// The library's lights and shadow shaders rendered end to end by vornrender
// over Lambert surfaces, read back from the EXR file: the shadow pass against
// the beauty with and without shadows, pass masks, occluders that transmit
// part of the light, segment shadows against the plain mode, and soft shadows
// shrinking to the hard shadow.
#include "light_scene_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using vorn::test::ExrReadback;
using vorn::test::ScratchDirectory;
using vorn::test::substituted;

constexpr int width = 32;
constexpr int height = 8;

// What varies between the renders of the ground scene.
struct GroundScene {
    std::string shadows = "on";   // the shadow mode
    double lightAngle = 0.0;      // the sun's soft-shadow half-angle
    int shadowRays = 1;           // the sun's shadow rays
    std::string sunMask = "FF";   // the sun's pass mask
    std::string occluders;        // objects above the ground, JSON, each with a leading comma
    bool shadowMaps = false;      // the renderer's depth-map option, which the sun then uses
    std::string sun = "sunLight"; // the sun's shader: the library's light or "foreignSun"
};

// An orthographic view straight down onto a Lambert ground, 4 x 1 units, lit by
// a sun straight above and an ambient sky; occluders hover above it unseen.
// Passes: beauty, a diffuse record per light, the four shadow types, the
// beauty without shadows.
std::string groundScene(const GroundScene& scene) {
    const char* const text = R"({
  "options": {"samplesPerPixel": 1, "threads": 4, "shadows": "@SHADOWS@", "shadowMaps": @SHADOWMAPS@,
              "stateShaders": ["frameBufferState"]},
  "base": {"importanceLow": 0.0, "importanceHigh": 1.0},
  "camera": {
    "resolution": [32, 8], "projection": "orthographic", "aperture": 4,
    "transform": {"lookAt": {"from": [0, 5, 0], "to": [0, 0, 0], "up": [0, 0, -1]}},
    "frameBuffers": [
      {"frameBuffer": "beauty", "passType": 0, "includeShadows": true},
      {"frameBuffer": "diffuseSun", "passType": 5, "includeShadows": true},
      {"frameBuffer": "diffuseSky", "passType": 5, "includeShadows": true},
      {"frameBuffer": "shadow", "passType": 12, "includeShadows": true},
      {"frameBuffer": "shadowLuminance", "passType": 13},
      {"frameBuffer": "irradianceShadow", "passType": 14, "includeShadows": true},
      {"frameBuffer": "irradianceShadowLuminance", "passType": 15},
      {"frameBuffer": "beautyNoShadow", "passType": 34}
    ]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "ground", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.8, 0.7, 0.6], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 1, "refractiveIndex": 1}},
    {"name": "groundEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "ground"}}},
    {"name": "opaque", "shader": "keloVornFastShadow"},
    {"name": "half", "shader": "keloVornShadow", "parameters": {"transparency": [0.5, 0.5, 0.5, 1]}},
    {"name": "fifth", "shader": "keloVornShadow", "parameters": {"transparency": [0.2, 0.2, 0.2, 1]}},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 0.9, 0.8], "intensity": 1.5, "emitDiffuse": true, "emitSpecular": true,
                    "useRayTraceShadows": true, "shadowColour": [0, 0, 0], "shadowRays": @RAYS@,
                    "rayDepthLimit": 4, "lightAngle": @ANGLE@, "useDepthMapShadows": @SHADOWMAPS@}},
    {"name": "foreignSun", "shader": "foreignPointLight",
     "parameters": {"color": [1, 0.9, 0.8], "intensity": 1.5, "shadows": true, "decay": 0}},
    {"name": "skyLight", "shader": "keloVornAmbientLight",
     "parameters": {"colour": [0.3, 0.4, 0.6], "intensity": 0.5}}
  ],
  "materials": [
    {"name": "groundMaterial", "shader": "groundEngine", "shadow": "opaque"},
    {"name": "opaqueMaterial", "shader": "groundEngine", "shadow": "opaque"},
    {"name": "halfMaterial", "shader": "groundEngine", "shadow": "half"},
    {"name": "fifthMaterial", "shader": "groundEngine", "shadow": "fifth"},
    {"name": "bareMaterial", "shader": "groundEngine"}
  ],
  "lights": [
    {"name": "sun", "shader": "@SUN@", "kind": "directional", "transform": {"rotate": [-90, 0, 0]},
     "passMask": "@SUNMASK@"},
    {"name": "sky", "shader": "skyLight", "transform": {"translate": [0, 8, 0]}, "passMask": "DF"}
  ],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "groundMaterial"}@OCCLUDERS@
  ]
})";
    char angle[32];
    std::snprintf(angle, sizeof angle, "%.6g", scene.lightAngle);
    return substituted(text, {{"SHADOWS", scene.shadows},
                              {"ANGLE", angle},
                              {"RAYS", std::to_string(scene.shadowRays)},
                              {"SUNMASK", scene.sunMask},
                              {"OCCLUDERS", scene.occluders},
                              {"SHADOWMAPS", scene.shadowMaps ? "true" : "false"},
                              {"SUN", scene.sun}});
}

// A square hovering at `height` over the left half of the view (x from -2.5 to 0).
std::string occluder(const std::string& name, const std::string& material, double y) {
    const std::string h = std::to_string(y);
    return R"(,
    {"name": ")" +
           name + R"(", "material": ")" + material + R"(", "visible": {"eye": false},
     "mesh": {"positions": [[-2.5, )" +
           h + R"(, -1], [0, )" + h + R"(, -1], [0, )" + h + R"(, 1], [-2.5, )" + h +
           R"(, 1]], "triangles": [[0, 2, 1], [0, 3, 2]]}})";
}

using Rendered = vorn::test::RenderedImage;

Rendered renderFile(const ScratchDirectory& scratch, const std::string& file, const std::string& name,
                    const std::string& options = "") {
    return vorn::test::renderSceneFile(scratch, file, name, options);
}

Rendered render(const std::string& scene) {
    return vorn::test::renderSceneText(scene);
}

float channel(const ExrReadback& image, const std::string& layer, char c, int x, int y) {
    return image.at(layer + "." + c, x, y);
}

// The mean absolute difference of a layer's red, green and blue between two renders.
double meanDifference(const ExrReadback& a, const ExrReadback& b, const std::string& layer) {
    double sum = 0.0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (char c : {'R', 'G', 'B'}) {
                sum += std::fabs(channel(a, layer, c, x, y) - channel(b, layer, c, x, y));
            }
        }
    }
    return sum / (3.0 * width * height);
}

// Checks in every pixel that the shadow pass holds what the shadows took from
// the beauty; returns the most they took from one channel.
float expectShadowPassIsTheRemovedLight(const ExrReadback& image) {
    float largest = 0.0f;
    int mismatches = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (char c : {'R', 'G', 'B'}) {
                const float removed =
                    channel(image, "beautyNoShadow", c, x, y) - channel(image, "beauty", c, x, y);
                if (std::fabs(channel(image, "shadow", c, x, y) - removed) > 1e-4f && ++mismatches <= 5) {
                    ADD_FAILURE() << "shadow " << c << " at " << x << ", " << y << ": "
                                  << channel(image, "shadow", c, x, y) << ", removed " << removed;
                }
                largest = std::max(largest, removed);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    return largest;
}

float largestRed(const ExrReadback& image, const std::string& layer) {
    const std::vector<float>& red = image.pixels.at(layer + ".R");
    return *std::max_element(red.begin(), red.end());
}

// Columns well inside the shadowed left half and the open right half.
constexpr int shadowedColumn = 4;
constexpr int openColumn = 27;

TEST(LightRender, TheShadowPassIsTheUnshadowedMinusTheShadowedBeauty) {
    GroundScene scene;
    scene.lightAngle = 6.0;
    scene.shadowRays = 8;
    scene.occluders = occluder("roof", "halfMaterial", 1.0) + occluder("awning", "opaqueMaterial", 0.5);
    const Rendered rendered = render(groundScene(scene));
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    const float largest = expectShadowPassIsTheRemovedLight(image);
    EXPECT_GT(largest, 0.5f) << "the occluders shadow part of the ground";
    EXPECT_NEAR(channel(image, "shadow", 'R', openColumn, 4), 0.0f, 1e-6f) << "nothing removed in the open";
}

TEST(LightRender, ALightLeavesTheRecordsOutsideItsPassMaskBlack) {
    struct Case {
        const char* sunMask; // passes 0 beauty, 1 diffuseSun, 2 diffuseSky, 3 shadow, ...
        bool lightsSkyRecord;
    };
    const Case cases[] = {{"BF", false}, {"FF", true}};
    for (const Case& c : cases) {
        GroundScene scene;
        scene.sunMask = c.sunMask;
        const Rendered rendered = render(groundScene(scene));
        ASSERT_TRUE(rendered.ok);
        const ExrReadback& image = rendered.image;
        // The ambient sky feeds no diffuse pass, so the sky record holds the sun's light or nothing.
        EXPECT_GT(channel(image, "diffuseSun", 'R', openColumn, 4), 0.5f) << c.sunMask;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float sky = channel(image, "diffuseSky", 'R', x, y);
                EXPECT_EQ(sky, c.lightsSkyRecord ? channel(image, "diffuseSun", 'R', x, y) : 0.0f)
                    << c.sunMask << " at " << x << ", " << y;
            }
        }
    }
}

TEST(LightRender, AnOccluderScalesTheShadowedLightByItsTransmission) {
    struct Case {
        const char* material;
        float transmission;
    };
    const Case cases[] = {{"halfMaterial", 0.5f}, {"fifthMaterial", 0.2f}, {"opaqueMaterial", 0.0f}};
    for (const Case& c : cases) {
        GroundScene scene;
        scene.occluders = occluder("roof", c.material, 1.0);
        const Rendered rendered = render(groundScene(scene));
        ASSERT_TRUE(rendered.ok);
        const ExrReadback& image = rendered.image;
        for (char k : {'R', 'G', 'B'}) {
            const float open = channel(image, "diffuseSun", k, openColumn, 3);
            EXPECT_GT(open, 0.3f) << c.material;
            EXPECT_NEAR(channel(image, "diffuseSun", k, shadowedColumn, 3), c.transmission * open, 1e-5f)
                << c.material << " " << k;
        }
    }
}

TEST(LightRender, SegmentShadowsAgreeWithThePlainMode) {
    GroundScene plain;
    plain.occluders = occluder("roof", "halfMaterial", 1.5) + occluder("awning", "fifthMaterial", 0.75);
    GroundScene segments = plain;
    segments.shadows = "segments";
    const Rendered a = render(groundScene(plain));
    const Rendered b = render(groundScene(segments));
    ASSERT_TRUE(a.ok && b.ok);
    for (const char* layer : {"beauty", "diffuseSun", "shadow", "beautyNoShadow"}) {
        EXPECT_LT(meanDifference(a.image, b.image, layer), 1e-6) << layer;
    }
    // Both occluders count: 0.5 x 0.2 of the light passes.
    const float open = channel(a.image, "diffuseSun", 'G', openColumn, 2);
    EXPECT_NEAR(channel(b.image, "diffuseSun", 'G', shadowedColumn, 2), 0.1f * open, 1e-5f);
}

TEST(LightRender, SoftShadowsShrinkToTheHardShadowWithTheLightsAngle) {
    GroundScene hard;
    hard.occluders = occluder("roof", "opaqueMaterial", 1.0);
    const Rendered reference = render(groundScene(hard));
    ASSERT_TRUE(reference.ok);
    std::vector<double> differences;
    for (const double angle : {20.0, 8.0, 2.0, 0.25}) {
        GroundScene soft = hard;
        soft.lightAngle = angle;
        soft.shadowRays = 16;
        const Rendered rendered = render(groundScene(soft));
        ASSERT_TRUE(rendered.ok);
        differences.push_back(meanDifference(rendered.image, reference.image, "diffuseSun"));
    }
    EXPECT_GT(differences.front(), 1e-3) << "a wide sun softens the edge";
    for (size_t k = 1; k < differences.size(); ++k) {
        EXPECT_LE(differences[k], differences[k - 1]) << k;
    }
    EXPECT_LT(differences.back(), 1e-6) << "a quarter degree leaves no pixel in the penumbra";
}

// The occluder has no shadow shader: the renderer reports the sun blocked
// without any shadow shader scaling the passes.
TEST(LightRender, AnOccluderWithoutAShadowShaderShadowsEveryPassAsTheImage) {
    struct Case {
        const char* what;
        std::string shadows;
        double lightAngle;
        int shadowRays;
        bool shadowMaps;
    };
    const Case cases[] = {{"hard", "on", 0.0, 1, false},
                          {"soft", "on", 6.0, 8, false},
                          {"segments", "segments", 0.0, 1, false},
                          {"one transmission for every pass", "on", 0.0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroundScene scene;
        scene.shadows = c.shadows;
        scene.lightAngle = c.lightAngle;
        scene.shadowRays = c.shadowRays;
        scene.shadowMaps = c.shadowMaps;
        scene.occluders = occluder("roof", "bareMaterial", 1.0);
        const Rendered rendered = render(groundScene(scene));
        ASSERT_TRUE(rendered.ok);
        const ExrReadback& image = rendered.image;
        vorn::test::expectBeautyIsTheColour(image);
        EXPECT_GT(expectShadowPassIsTheRemovedLight(image), 0.5f) << "the roof shadows the sun";
        EXPECT_NEAR(channel(image, "diffuseSun", 'R', shadowedColumn, 4), 0.0f, 1e-6f)
            << "no sun under the roof";
    }
}

// A light of another library hands over its colour already shadowed: there is
// no unshadowed colour to take the shadow from.
TEST(LightRender, AForeignLightLeavesTheShadowPassesBlack) {
    GroundScene scene;
    scene.sun = "foreignSun";
    scene.occluders = occluder("roof", "opaqueMaterial", 1.0);
    const Rendered rendered = render(groundScene(scene));
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    EXPECT_GT(channel(image, "diffuseSun", 'R', openColumn, 4), 0.5f) << "the foreign sun lights the ground";
    EXPECT_NEAR(channel(image, "diffuseSun", 'R', shadowedColumn, 4), 0.0f, 1e-6f) << "and casts its shadow";
    for (const char* layer : {"shadow", "shadowLuminance", "irradianceShadow", "irradianceShadowLuminance"}) {
        EXPECT_EQ(largestRed(image, layer), 0.0f) << layer;
    }
    expectShadowPassIsTheRemovedLight(image);
    vorn::test::expectBeautyIsTheColour(image);
}

// The demo scene: Lambert objects under the sun and the sky, with every shadow pass.
TEST(LightRender, TheDemoScenesShadowPassesMatchItsBeauty) {
    ScratchDirectory scratch;
    const Rendered rendered = renderFile(scratch, VORN_DEMO_SCENE, "spheres", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    EXPECT_GT(expectShadowPassIsTheRemovedLight(image), 0.3f) << "the objects cast shadows";
    // The sky feeds no diffuse pass: the sun's record is the whole diffuse pass.
    EXPECT_EQ(image.pixels.at("diffuseSun.G"), image.pixels.at("diffuse.G"));
    for (const char* layer :
         {"shadowLuminance", "irradianceShadow", "irradianceShadowLuminance", "ambientSky"}) {
        EXPECT_GT(largestRed(image, layer), 0.05f) << layer;
    }
}

} // namespace
