// The specular materials rendered end to end by vornrender and read back from
// the EXR file: the demo scene's passes add up to its beauty and its per-light
// highlights to the highlight of both lights, its beauty is the eye colour and
// no channel holds a NaN; a Phong highlight peaks where the normal bisects the
// light and the view; a mirror-like Blinn floor's reflection pass shows the
// sphere above it; a see-through surface of each material keeps its beauty
// passes to its image.
//
// Passes read at the first reflection level only (ambient, diffuse, specular,
// indirect, reflection) hold what the eye ray's own surface adds; the beauty,
// open to every level, also takes in what the reflection rays bring back,
// which the reflection pass holds whole.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vorn::test::ExrReadback;
using Rendered = vorn::test::RenderedScene;
using vorn::test::renderSceneFile;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

const char* const rgb[] = {".R", ".G", ".B"};

Rendered renderText(const ScratchDirectory& scratch, const std::string& text) {
    return renderSceneFile(scratch, scratch.write("scene.json", text), "scene");
}

float sumOf(const ExrReadback& image, const std::vector<std::string>& layers, const char* channel, int x,
            int y) {
    float sum = 0.0f;
    for (const std::string& layer : layers) {
        sum += image.at(vorn::test::channelOf(layer, channel), x, y);
    }
    return sum;
}

// Every pixel's rgb of `total` against the sum of `parts`.
void expectSums(const ExrReadback& image, const std::string& total, const std::vector<std::string>& parts) {
    int mismatches = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (const char* channel : rgb) {
                const float expected = sumOf(image, parts, channel, x, y);
                if (!(std::fabs(image.at(total + channel, x, y) - expected) <= 1e-4f) && mismatches++ < 5) {
                    ADD_FAILURE() << total << channel << " at " << x << ", " << y << ": "
                                  << image.at(total + channel, x, y) << " against " << expected;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << total;
}

float largest(const ExrReadback& image, const std::string& channel) {
    float m = 0.0f;
    for (float v : image.pixels.at(channel)) {
        m = std::fmax(m, v);
    }
    return m;
}

TEST(SpecularRender, TheDemoScenesPassesAddUpToItsBeauty) {
    ScratchDirectory scratch;
    const Rendered rendered = renderSceneFile(scratch, VORN_SPECULAR_SCENE, "specular", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    for (const auto& [channel, values] : image.pixels) {
        for (float v : values) {
            ASSERT_TRUE(std::isfinite(v)) << channel;
        }
    }
    for (const char* layer : {"specular", "specularKey", "specularFill", "reflection", "reflectedColor"}) {
        EXPECT_GT(largest(image, std::string(layer) + ".R"), 0.05f) << layer;
    }
    expectSums(image, "beauty", {"rgba"});
    expectSums(image, "beauty", {"ambient", "diffuse", "specular", "indirect", "reflection"});
    expectSums(image, "specular", {"specularKey", "specularFill"});
}

// An orthographic view down -z onto a unit Phong sphere at the origin, lit by
// one directional light from (1, 1, 1): only the highlight is written.
const char* const phongPeakScene = R"({
  "options": {"samplesPerPixel": 1, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [64, 64], "projection": "orthographic", "aperture": 2.4,
    "transform": {"lookAt": {"from": [0, 0, 10], "to": [0, 0, 0], "up": [0, 1, 0]}},
    "frameBuffers": [{"frameBuffer": "specular", "passType": 7}]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "phong", "shader": "keloVornPhong",
     "parameters": {"writeOperation": 1, "color": [0.5, 0.5, 0.5], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.8, "refractiveIndex": 1, "specularColor": [1, 1, 1], "cosinePower": 200}},
    {"name": "phongEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "phong"}}},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1, "emitDiffuse": true, "emitSpecular": true}}
  ],
  "materials": [{"name": "phongMaterial", "shader": "phongEngine"}],
  "lights": [
    {"name": "sun", "shader": "sunLight", "kind": "directional",
     "transform": {"lookAt": {"from": [1, 1, 1], "to": [0, 0, 0], "up": [0, 1, 0]}}}
  ],
  "objects": [{"name": "ball", "sphere": {"center": [0, 0, 0], "radius": 1}, "material": "phongMaterial"}]
})";

TEST(SpecularRender, APhongHighlightPeaksWhereTheNormalBisectsLightAndView) {
    ScratchDirectory scratch;
    const Rendered rendered = renderText(scratch, phongPeakScene);
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    int peakX = -1;
    int peakY = -1;
    float peak = 0.0f;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at("specular.R", x, y) > peak) {
                peak = image.at("specular.R", x, y);
                peakX = x;
                peakY = y;
            }
        }
    }
    // The unit normal along L + V, with V = (0, 0, 1), is the point itself; the
    // view is 2.4 wide over 64 pixels, centred, with rows counted from the top.
    const double l = 1.0 / std::sqrt(3.0);
    const double h = std::sqrt(l * l + l * l + (l + 1.0) * (l + 1.0));
    const double nx = l / h;
    const double ny = l / h;
    const double pixel = 2.4 / 64.0;
    const double column = nx / pixel + 32.0 - 0.5;
    const double row = 64.0 - (ny / pixel + 32.0 - 0.5) - 1.0;
    EXPECT_GT(peak, 0.9f);
    EXPECT_NEAR(peakX, column, 1.0);
    EXPECT_NEAR(peakY, row, 1.0);
}

// The Phong scene's sphere as a brushed anisotropic surface with the given
// correlation lengths.
std::string anisotropicScene(double tauU, double tauV) {
    std::string scene = phongPeakScene;
    const std::string phong = R"({"name": "phong", "shader": "keloVornPhong",)";
    const std::string brushed = R"({"name": "phong", "shader": "keloVornAnisotropic",
     "parameters": {"writeOperation": 1, "color": [0.5, 0.5, 0.5], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.8, "refractiveIndex": 1, "specularColor": [1, 1, 1], "surfaceRoughness": 0.1,
                    "fresnelIndex": 8, "correlationLengthU": )" +
                                std::to_string(tauU) + R"(, "correlationLengthV": )" + std::to_string(tauV) +
                                "}},";
    const size_t from = scene.find(phong);
    const size_t to = scene.find("\n", scene.find("cosinePower", from));
    return scene.replace(from, to - from, brushed);
}

// The highlight's formulas take the correlation lengths squared or as their
// product: lengths of both signs flipped give the same highlight, one flipped
// a negative diffraction term and so no highlight.
TEST(SpecularRender, NegativeCorrelationLengthsActThroughTheirSquaresAndProduct) {
    ScratchDirectory scratch;
    const Rendered positive = renderText(scratch, anisotropicScene(2.0, 12.0));
    ASSERT_TRUE(positive.ok);
    ASSERT_GT(largest(positive.image, "specular.R"), 0.01f);
    struct Case {
        double tauU, tauV;
        bool highlight;
    };
    for (const Case c : {Case{-2.0, -12.0, true}, Case{-2.0, 12.0, false}}) {
        ScratchDirectory other;
        const Rendered rendered = renderText(other, anisotropicScene(c.tauU, c.tauV));
        ASSERT_TRUE(rendered.ok);
        const std::vector<float>& expected = positive.image.pixels.at("specular.R");
        const std::vector<float>& actual = rendered.image.pixels.at("specular.R");
        for (size_t k = 0; k < actual.size(); ++k) {
            ASSERT_EQ(actual[k], c.highlight ? expected[k] : 0.0f) << c.tauU << ", " << c.tauV << " at " << k;
        }
    }
}

// An orthographic view from (0, 4, 8) onto a mirror-like Blinn floor under a
// red Lambert sphere centred at (0, 1.2, 0), with nothing around to reflect.
const char* const mirrorFloorScene = R"({
  "options": {"samplesPerPixel": 1, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [48, 48], "projection": "orthographic", "aperture": 6,
    "transform": {"lookAt": {"from": [0, 4, 8], "to": [0, 0, 0], "up": [0, 1, 0]}},
    "frameBuffers": [{"frameBuffer": "reflection", "passType": 19}]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "mirror", "shader": "keloVornBlinn",
     "parameters": {"writeOperation": 1, "color": [0.2, 0.2, 0.2], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 0.5, "refractiveIndex": 1, "specularColor": [1, 1, 1], "eccentricity": 0.1,
                    "specularRollOff": 1, "reflectivity": 3, "reflectionLimit": 2, "reflectionRays": 1}},
    {"name": "red", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.9, 0.1, 0.1], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 1, "refractiveIndex": 1}},
    {"name": "mirrorEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "mirror"}}},
    {"name": "redEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "red"}}},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1, "emitDiffuse": true, "emitSpecular": true}}
  ],
  "materials": [
    {"name": "mirrorMaterial", "shader": "mirrorEngine"},
    {"name": "redMaterial", "shader": "redEngine"}
  ],
  "lights": [
    {"name": "sun", "shader": "sunLight", "kind": "directional",
     "transform": {"lookAt": {"from": [0, 4, 8], "to": [0, 0, 0], "up": [0, 1, 0]}}}
  ],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "mirrorMaterial"},
    {"name": "ball", "sphere": {"center": [0, 1.2, 0], "radius": 0.8}, "material": "redMaterial"}
  ]
})";

TEST(SpecularRender, AMirrorLikeBlinnFloorsReflectionShowsTheSphereAboveIt) {
    ScratchDirectory scratch;
    const Rendered rendered = renderText(scratch, mirrorFloorScene);
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    // The camera's up axis is (0, 0.894, -0.447): the sphere's centre lies 1.073
    // above the view's centre and its mirror image, (0, -1.2, 0), as far below:
    // row 32 of 48 at 0.125 units a pixel.
    const int column = 23;
    const int mirrorRow = 32;
    const int sphereRow = 15;
    EXPECT_GT(image.at("reflection.R", column, mirrorRow), 0.3f);
    EXPECT_LT(image.at("reflection.G", column, mirrorRow),
              0.2f * image.at("reflection.R", column, mirrorRow));
    EXPECT_EQ(image.at("reflection.R", 2, mirrorRow), 0.0f) << "the floor beside the image reflects nothing";
    EXPECT_EQ(image.at("reflection.R", column, sphereRow), 0.0f) << "the Lambert sphere reflects nothing";
}

// A see-through sphere of each Surface material with an ambient colour, over
// a floor that it shadows; the passes composite what lies behind it.
std::string seeThroughScene(const std::string& shader, const std::string& specular) {
    return R"({
  "options": {"samplesPerPixel": 1, "shadows": "on", "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [40, 30], "aperture": 1.0,
    "transform": {"lookAt": {"from": [0, 1.5, 5], "to": [0, 0.6, 0], "up": [0, 1, 0]}},
    "frameBuffers": [{"frameBuffer": "beauty", "passType": 0, "includeShadows": true, "compositeTransparency": true},
                     {"frameBuffer": "shadow", "passType": 12, "includeShadows": true, "compositeTransparency": true},
                     {"frameBuffer": "beautyNoShadow", "passType": 34, "compositeTransparency": true}]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "glass", "shader": ")" +
           shader + R"(",
     "parameters": {"writeOperation": 1, "color": [0.6, 0.5, 0.4], "transparency": [0.4, 0.4, 0.4],
                    "ambientColor": [0.2, 0.2, 0.2], "matteOpacityMode": 1, "matteOpacity": 1, "diffuse": 0.8,
                    "refractiveIndex": 1)" +
           specular + R"(}},
    {"name": "floorColour", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.7, 0.7, 0.7], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 1, "refractiveIndex": 1}},
    {"name": "glassEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "glass"}}},
    {"name": "floorEngine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "floorColour"}}},
    {"name": "opaqueShadow", "shader": "keloVornFastShadow"},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1, "emitDiffuse": true, "emitSpecular": true,
                    "useRayTraceShadows": true, "shadowColour": [0, 0, 0], "shadowRays": 1}}
  ],
  "materials": [
    {"name": "glassMaterial", "shader": "glassEngine", "shadow": "opaqueShadow"},
    {"name": "floorMaterial", "shader": "floorEngine"}
  ],
  "lights": [
    {"name": "sun", "shader": "sunLight", "kind": "directional",
     "transform": {"lookAt": {"from": [2, 5, 3], "to": [0, 0, 0], "up": [0, 1, 0]}}}
  ],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "floorMaterial"},
    {"name": "ball", "sphere": {"center": [0, 0.7, 0], "radius": 0.7}, "material": "glassMaterial"}
  ]
})";
}

// The ambient term is dimmed by the transparency in the beauty passes as in
// the composed colour, for every Surface material.
TEST(SpecularRender, ASeeThroughSurfacesBeautyPassesAreItsImage) {
    const std::string specular = R"(, "specularColor": [0.5, 0.5, 0.5])";
    for (const std::string shader : {"keloVornLambert", "keloVornPhong", "keloVornPhongE", "keloVornBlinn",
                                     "keloVornAnisotropic", "keloVornHairTubeShader"}) {
        SCOPED_TRACE(shader);
        ScratchDirectory scratch;
        const Rendered rendered =
            renderText(scratch, seeThroughScene(shader, shader == "keloVornLambert" ? "" : specular));
        ASSERT_TRUE(rendered.ok);
        vorn::test::expectBeautyIsTheColour(rendered.image);
        vorn::test::expectShadowIsTheRemovedLight(rendered.image);
    }
}

} // namespace
