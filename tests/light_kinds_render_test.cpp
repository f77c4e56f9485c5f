// The point, spot, area, shape and volume lights rendered end to end by
// vornrender over a Lambert ground seen from straight above, read back from
// the EXR file: how each falls off or where it stops, the light fog of the
// host, and the demo scene's passes against its beauty.
#include "light_scene_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vorn::test::ExrReadback;
using vorn::test::RenderedImage;
using vorn::test::renderSceneText;
using vorn::test::substituted;

// What varies between the renders of the ground.
struct GroundView {
    int width = 64;
    int height = 8;
    double aperture = 8.0;    // world units across the image
    std::string lightShader;  // the light's shader instance, JSON, named "lightShader"
    std::string light;        // the light, JSON, using "lightShader"
    std::string extraShaders; // more shader instances, JSON, each with a leading comma
    std::string cameraVolume; // the camera's volume shader, or none
    std::string occluders;    // objects above the ground, JSON, each with a leading comma
};

// An orthographic view straight down onto a white Lambert ground: image x is
// world x, image rows run along world z. Passes: beauty, diffuse, the light's
// own diffuse record, the four shadow types, the beauty without shadows.
std::string groundScene(const GroundView& view) {
    const char* const text = R"({
  "options": {"samplesPerPixel": 1, "threads": 4, "stateShaders": ["frameBufferState"]},
  "base": {"importanceLow": 0.0, "importanceHigh": 1.0},
  "camera": {
    "resolution": [@WIDTH@, @HEIGHT@], "projection": "orthographic", "aperture": @APERTURE@,
    "transform": {"lookAt": {"from": [0, 5, 0], "to": [0, 0, 0], "up": [0, 0, -1]}}@VOLUME@,
    "frameBuffers": [
      {"frameBuffer": "beauty", "passType": 0, "includeShadows": true},
      {"frameBuffer": "diffuse", "passType": 5, "includeShadows": true},
      {"frameBuffer": "diffuseLight", "passType": 5, "includeShadows": true},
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
     "parameters": {"writeOperation": 1, "color": [1, 1, 1], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 1, "refractiveIndex": 1}},
    {"name": "groundEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "ground"}}},
    {"name": "opaque", "shader": "keloVornFastShadow"},
    @LIGHTSHADER@@SHADERS@
  ],
  "materials": [{"name": "groundMaterial", "shader": "groundEngine", "shadow": "opaque"}],
  "lights": [@LIGHT@],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "groundMaterial"}@OCCLUDERS@
  ]
})";
    char aperture[32];
    std::snprintf(aperture, sizeof aperture, "%.6g", view.aperture);
    return substituted(
        text, {{"WIDTH", std::to_string(view.width)},
               {"HEIGHT", std::to_string(view.height)},
               {"APERTURE", aperture},
               {"VOLUME", view.cameraVolume.empty() ? "" : ", \"volume\": \"" + view.cameraVolume + "\""},
               {"LIGHTSHADER", view.lightShader},
               {"SHADERS", view.extraShaders},
               {"LIGHT", view.light},
               {"OCCLUDERS", view.occluders}});
}

// The common light parameters: white light, emitting diffuse, shadows traced
// with the given rays.
std::string commonLight(double intensity, int shadowRays) {
    return R"("colour": [1, 1, 1], "intensity": )" + std::to_string(intensity) +
           R"(, "emitDiffuse": true, "emitSpecular": true, "useRayTraceShadows": true, "shadowColour": [0, 0, 0],
                    "shadowRays": )" +
           std::to_string(shadowRays) + R"(, "rayDepthLimit": 4)";
}

// A light hanging at `height` over the origin, its -z pointing down.
std::string lightAbove(const std::string& kind, double height, const std::string& extra = "") {
    return R"({"name": "light", "shader": "lightShader", "kind": ")" + kind +
           R"(", "transform": {"rotate": [-90, 0, 0], "translate": [0, )" + std::to_string(height) +
           R"(, 0]})" + extra + "}";
}

// World x and z of a pixel centre of the view.
struct GroundPoint {
    double x, z;
};
GroundPoint groundPoint(const GroundView& view, int px, int py) {
    const double pixel = view.aperture / view.width;
    return {(px + 0.5) * pixel - view.aperture / 2, (py + 0.5) * pixel - view.height * pixel / 2};
}

float diffuseAt(const ExrReadback& image, int x, int y) {
    return image.at("diffuseLight.G", x, y);
}

// Checks that the light's diffuse record is lit on `row` from -halfChord to
// halfChord, within a pixel.
void expectLitAcross(const ExrReadback& image, const GroundView& view, int row, double halfChord,
                     const std::string& what) {
    double litFrom = 1e9, litTo = -1e9;
    for (int px = 0; px < view.width; ++px) {
        if (diffuseAt(image, px, row) > 0.0f) {
            litFrom = std::min(litFrom, groundPoint(view, px, row).x);
            litTo = std::max(litTo, groundPoint(view, px, row).x);
        }
    }
    const double pixel = view.aperture / view.width;
    EXPECT_NEAR(litTo, halfChord, pixel) << what;
    EXPECT_NEAR(litFrom, -halfChord, pixel) << what;
}

TEST(LightKindsRender, APointLightWithQuadraticDecayFallsOffWithTheSquareOfTheDistance) {
    constexpr double height = 1.5;
    GroundView view;
    view.lightShader = R"({"name": "lightShader", "shader": "keloVornPointLight",
     "parameters": {"decayRate": 2, )" +
                       commonLight(10.0, 1) + "}}";
    view.light = lightAbove("point", height);
    const RenderedImage rendered = renderSceneText(groundScene(view));
    ASSERT_TRUE(rendered.ok);
    // A Lambert ground takes I cos(theta) / d^2 = I h / d^3 from the light.
    const auto expected = [&](int px) {
        const GroundPoint p = groundPoint(view, px, 4);
        return height / std::pow(p.x * p.x + p.z * p.z + height * height, 1.5);
    };
    const int nearColumn = 32;
    for (const int farColumn : {40, 48, 60}) {
        const double ratio =
            diffuseAt(rendered.image, farColumn, 4) / diffuseAt(rendered.image, nearColumn, 4);
        EXPECT_NEAR(ratio, expected(farColumn) / expected(nearColumn), 1e-3) << farColumn;
    }
}

TEST(LightKindsRender, ASpotsLitDiscHasTheRadiusTheConeAngleGives) {
    struct Case {
        double coneAngle;
        double height;
    };
    for (const Case c : {Case{0.8, 2.0}, Case{1.2, 1.5}}) {
        GroundView view;
        view.aperture = 4.0;
        view.height = 2;
        view.lightShader = R"({"name": "lightShader", "shader": "keloVornSpotLight",
     "parameters": {"coneAngle": )" +
                           std::to_string(c.coneAngle) + ", " + commonLight(1.0, 1) + "}}";
        view.light = lightAbove("spot", c.height);
        const RenderedImage rendered = renderSceneText(groundScene(view));
        ASSERT_TRUE(rendered.ok);
        const double z = groundPoint(view, 0, 1).z;
        const double radius = c.height * std::tan(c.coneAngle / 2);
        expectLitAcross(rendered.image, view, 1, std::sqrt(radius * radius - z * z),
                        "cone " + std::to_string(c.coneAngle));
    }
}

// A spot at height 3 over the origin shining along +x with a cone of 4
// radians: it reaches 114.6 degrees from its axis, behind its own plane,
// where the cosine c of the dropoff c^dropoff is negative. Without a penumbra
// the inner cosine is 0, so the back half also takes the ramp
// (c - cos 2) / (0 - cos 2).
TEST(LightKindsRender, ASpotWiderThanAHalfSpaceLightsBehindItsPlaneWhereTheDropoffIsDefined) {
    struct Case {
        double dropoff;
        bool backLit; // an even power of a negative cosine is positive; a fractional one undefined
    };
    const double cosOuter = std::cos(2.0);
    for (const Case c : {Case{2.0, true}, Case{0.5, false}}) {
        GroundView view;
        view.lightShader = R"({"name": "lightShader", "shader": "keloVornSpotLight",
     "parameters": {"coneAngle": 4, "dropoff": )" +
                           std::to_string(c.dropoff) + ", " + commonLight(1.0, 1) + "}}";
        view.light = R"({"name": "light", "shader": "lightShader", "kind": "spot",
     "transform": {"rotate": [0, -90, 0], "translate": [0, 3, 0]}})";
        const RenderedImage rendered = renderSceneText(groundScene(view));
        ASSERT_TRUE(rendered.ok);
        const ExrReadback& image = rendered.image;
        int backLit = 0;
        for (int px = 0; px < view.width / 2; ++px) {
            // The ground point behind the spot and its mirror image in front.
            const GroundPoint p = groundPoint(view, px, 4);
            const double cosine = p.x / std::sqrt(p.x * p.x + 9.0 + p.z * p.z);
            const float back = diffuseAt(image, px, 4);
            const float front = diffuseAt(image, view.width - 1 - px, 4);
            ASSERT_TRUE(std::isfinite(back)) << px;
            EXPECT_GT(front, 0.0f) << px;
            const bool inCone = cosine >= cosOuter;
            const double ramp = inCone && c.backLit ? (cosine - cosOuter) / -cosOuter : 0.0;
            EXPECT_NEAR(back, front * ramp, 2e-5) << c.dropoff << " at " << px;
            backLit += back > 0.0f;
        }
        EXPECT_EQ(backLit > 0, c.backLit) << c.dropoff;
    }
}

// The point light's light fog of type 2 softens t = d / (r^2 + r - d^2) to
// (1 - (1 - t)^(1 / (decayRate + 2)))^2: defined for every decayRate but -2,
// where t is kept. The eye rays are 5 long (d = 2.5) and the fog radius 3.
TEST(LightKindsRender, ThePointLightsFogOfType2IsSoftenedForEveryDecayRateButMinus2) {
    const double t = 2.5 / (3.0 * 3.0 + 3.0 - 2.5 * 2.5);
    const auto softened = [&](int order) {
        const double s = 1.0 - std::pow(1.0 - t, 1.0 / order);
        return s * s;
    };
    struct Case {
        int decayRate;
        double falloff;
    };
    for (const Case c : {Case{0, softened(2)}, Case{-3, softened(-1)}, Case{-4, softened(-2)}, Case{-2, t}}) {
        GroundView view;
        view.width = 8;
        view.height = 2;
        view.lightShader = R"({"name": "lightShader", "shader": "keloVornPointLight",
     "parameters": {"fogRadius": 3, "fogType": 2, "fogIntensity": 1, "decayRate": )" +
                           std::to_string(c.decayRate) + ", " + commonLight(2.0, 1) + "}}";
        view.light = lightAbove("point", 1.0);
        view.extraShaders = R"(,
    {"name": "fog", "shader": "lightFog", "parameters": {"density": 0.5}})";
        view.cameraVolume = "fog";
        const RenderedImage rendered = renderSceneText(groundScene(view));
        ASSERT_TRUE(rendered.ok);
        const float fog = rendered.image.at("G", 4, 1) - rendered.image.at("beauty.G", 4, 1);
        EXPECT_NEAR(fog, 0.5 * 2.0 * c.falloff, 1e-5) << "decayRate " << c.decayRate;
    }
}

// A sphere volume light with a constant colour ramp.
std::string volumeLightShader(double fogIntensity) {
    return R"({"name": "lightShader", "shader": "keloVornVolumeLight",
     "parameters": {"shape": 1, "arc": 360, "colorRamp": [{"position": 0, "color": [1, 1, 1], "interpolation": 1}],
                    "fogIntensity": )" +
           std::to_string(fogIntensity) + ", " + commonLight(1.0, 1) + "}}";
}

TEST(LightKindsRender, AVolumeLightLightsOnlyInsideItsShapeAndItsBounds) {
    struct Case {
        const char* bounds; // the light's light-space bounds, or none
        double litTo;       // the lit half-width on the view's middle row
    };
    // The sphere of radius 1.5 around height 1 meets the ground in a disc of radius sqrt(1.5^2 - 1).
    const Case cases[] = {{"", std::sqrt(1.25)},
                          {R"(, "bounds": {"min": [-0.5, -1, -1], "max": [0.5, 1, 1]})", 0.75}};
    for (const Case& c : cases) {
        GroundView view;
        view.lightShader = volumeLightShader(0.0);
        view.light = std::string(R"({"name": "light", "shader": "lightShader", "kind": "volume",
     "transform": {"scale": 1.5, "translate": [0, 1, 0]})") +
                     c.bounds + "}";
        const RenderedImage rendered = renderSceneText(groundScene(view));
        ASSERT_TRUE(rendered.ok);
        const double z = groundPoint(view, 0, 4).z;
        const double halfChord = c.bounds[0] == 0 ? std::sqrt(c.litTo * c.litTo - z * z) : c.litTo;
        expectLitAcross(rendered.image, view, 4, halfChord, c.bounds);
    }
}

TEST(LightKindsRender, TheLightFogAddsTheLightAlongTheEyeRayToTheColourOnly) {
    struct Case {
        const char* name;
        std::string shader;
        std::string light;
    };
    const Case cases[] = {
        {"point",
         R"({"name": "lightShader", "shader": "keloVornPointLight",
     "parameters": {"fogRadius": 8, "fogType": 0, "fogIntensity": 1, )" +
             commonLight(2.0, 1) + "}}",
         lightAbove("point", 1.0)},
        {"spot",
         R"({"name": "lightShader", "shader": "keloVornSpotLight",
     "parameters": {"coneAngle": 1.0, "fogSpread": 1, "fogIntensity": 1, )" +
             commonLight(2.0, 1) + "}}",
         lightAbove("spot", 1.0)},
        {"volume", volumeLightShader(1.0), R"({"name": "light", "shader": "lightShader", "kind": "volume",
     "transform": {"scale": 1.5, "translate": [0, 1, 0]}})"},
    };
    for (const Case& c : cases) {
        GroundView clear;
        clear.lightShader = c.shader;
        clear.light = c.light;
        GroundView foggy = clear;
        foggy.extraShaders = R"(,
    {"name": "fog", "shader": "lightFog", "parameters": {"density": 0.5}})";
        foggy.cameraVolume = "fog";
        const RenderedImage a = renderSceneText(groundScene(clear));
        const RenderedImage b = renderSceneText(groundScene(foggy));
        ASSERT_TRUE(a.ok && b.ok);
        float added = 0.0f;
        for (int px = 0; px < clear.width; ++px) {
            EXPECT_FLOAT_EQ(a.image.at("G", px, 4), a.image.at("beauty.G", px, 4)) << c.name << px;
            EXPECT_FLOAT_EQ(b.image.at("beauty.G", px, 4), a.image.at("beauty.G", px, 4)) << c.name << px;
            const float fog = b.image.at("G", px, 4) - a.image.at("G", px, 4);
            EXPECT_GE(fog, 0.0f) << c.name << px;
            added = std::max(added, fog);
        }
        EXPECT_GT(added, 1e-3f) << c.name << ": the fog adds light";
    }
}

// A square hovering at height 1 over the left half of the view (x from -4 to 0).
const char* const leftRoof = R"(,
    {"name": "roof", "material": "groundMaterial", "visible": {"eye": false},
     "mesh": {"positions": [[-4, 1, -1], [0, 1, -1], [0, 1, 1], [-4, 1, 1]], "triangles": [[0, 2, 1], [0, 3, 2]]}})";

// The mean absolute difference of the light's own diffuse record between two renders.
double meanDifference(const ExrReadback& a, const ExrReadback& b) {
    double sum = 0.0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            sum += std::fabs(diffuseAt(a, x, y) - diffuseAt(b, x, y));
        }
    }
    return sum / (a.width * a.height);
}

TEST(LightKindsRender, TheAreaLightsSoftShadowShrinksToTheHardShadowWithTheSquare) {
    const auto areaView = [](double size) {
        GroundView view;
        view.lightShader = R"({"name": "lightShader", "shader": "keloVornAreaLight",
     "parameters": {)" + commonLight(1.0, 16) +
                           "}}";
        view.light = R"({"name": "light", "shader": "lightShader", "transform": {"scale": )" +
                     std::to_string(size) + R"(, "rotate": [-90, 0, 0], "translate": [0, 3, 0]}})";
        view.occluders = leftRoof;
        return view;
    };
    const RenderedImage hard = renderSceneText(groundScene(areaView(1e-4)));
    ASSERT_TRUE(hard.ok);
    std::vector<double> differences;
    for (const double size : {1.0, 0.4, 0.1, 0.002}) {
        const RenderedImage soft = renderSceneText(groundScene(areaView(size)));
        ASSERT_TRUE(soft.ok);
        differences.push_back(meanDifference(soft.image, hard.image));
        EXPECT_EQ(vorn::test::expectLayerIsTheSum(soft.image, "shadow",
                                                  {{"beautyNoShadow", 1.0f}, {"beauty", -1.0f}}),
                  0)
            << size;
    }
    EXPECT_GT(differences.front(), 1e-2) << "a wide square softens the edge";
    for (size_t k = 1; k < differences.size(); ++k) {
        EXPECT_LE(differences[k], differences[k - 1]) << k;
    }
    EXPECT_LT(differences.back(), 0.02 * differences.front()) << "a tiny square casts the hard shadow";
}

TEST(LightKindsRender, ShapeLightsOfEveryKindAreSampledOverTheirShape) {
    struct Case {
        const char* kind;
        std::string area;
        float seenFromAbove; // the eye colour's green where the view meets the shape's middle
    };
    // The light hangs at height 2 with its -z down; the view looks down on it.
    const Case cases[] = {
        {"rectangle", R"("shape": "rectangle", "edgeU": [0, 1.5, 0], "edgeV": [1.5, 0, 0])", 0.0f},
        {"disc", R"("shape": "disc", "normal": [0, 0, -1], "radius": 0.8)", 0.0f},
        {"sphere", R"("shape": "sphere", "radius": 0.6)", 1.5f},
        {"cylinder", R"("shape": "cylinder", "radius": 0.3, "length": 1.5)", 1.5f},
        {"object", R"("shape": "object", "object": "lamp")", -1.0f},
    };
    for (const Case& c : cases) {
        GroundView view;
        view.lightShader = R"({"name": "lightShader", "shader": "keloVornShapeLight",
     "parameters": {"visibleIntensity": 3, )" +
                           commonLight(0.5, 1) + "}}";
        const bool visible = c.seenFromAbove >= 0.0f;
        view.light = lightAbove("point", 2.0,
                                R"(, "area": {)" + c.area + R"(, "samples": 16, "visible": )" +
                                    (visible ? "true" : "false") + "}");
        // A roof beside the light, under which the shape is partly hidden, and
        // the lamp an object shape lies on.
        view.occluders = R"(,
    {"name": "roof", "material": "groundMaterial", "visible": {"eye": false},
     "mesh": {"positions": [[0.6, 1, -0.5], [1.6, 1, -0.5], [1.6, 1, 0.5], [0.6, 1, 0.5]], "triangles": [[0, 2, 1], [0, 3, 2]]}},
    {"name": "lamp", "sphere": {"center": [0, 2, 0], "radius": 0.6}, "material": "groundMaterial",
     "visible": {"eye": false, "shadow": false}})";
        const RenderedImage rendered = renderSceneText(groundScene(view));
        ASSERT_TRUE(rendered.ok) << c.kind;
        const ExrReadback& image = rendered.image;
        EXPECT_EQ(
            vorn::test::expectLayerIsTheSum(image, "shadow", {{"beautyNoShadow", 1.0f}, {"beauty", -1.0f}}),
            0)
            << c.kind;
        // At x = 1.56 the roof hides the part of the shape beyond x = -0.3: a
        // penumbra, lighter than a black shadow, darker than at x = -1.56.
        const float underRoof = diffuseAt(image, 44, 4);
        EXPECT_GT(underRoof, 0.0f) << c.kind << ": samples from the shape's far side pass the roof";
        EXPECT_LT(underRoof, 0.9f * diffuseAt(image, 19, 4)) << c.kind;
        if (visible) {
            EXPECT_NEAR(image.at("G", 32, 4), c.seenFromAbove, 1e-4f) << c.kind;
            EXPECT_EQ(image.at("A", 32, 4), 1.0f) << c.kind;
            EXPECT_EQ(image.at("beauty.A", 32, 4), 0.0f) << c.kind << ": no material saw the pixel";
        }
    }
}

// The demo scene: every light kind over Lambert objects, a diffuse record per
// light and the four shadow passes.
TEST(LightKindsRender, TheDemoScenesPassesMatchItsBeauty) {
    vorn::test::ScratchDirectory scratch;
    const RenderedImage rendered =
        vorn::test::renderSceneFile(scratch, VORN_LIGHTS_SCENE, "lights", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    EXPECT_EQ(vorn::test::expectLayerIsTheSum(image, "shadow", {{"beautyNoShadow", 1.0f}, {"beauty", -1.0f}}),
              0);
    // The eye colour is the beauty wherever a material shaded the pixel; where
    // the eye sees the visible disc light, only the eye colour holds it.
    int mismatches = 0;
    int lightSeen = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at("beauty.A", x, y) > 0.0f) {
                mismatches += std::fabs(image.at("G", x, y) - image.at("beauty.G", x, y)) > 1e-4f;
            } else if (image.at("G", x, y) > 0.1f) {
                ++lightSeen;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(lightSeen, 20) << "the eye sees the disc light";
    std::vector<std::pair<std::string, float>> perLight;
    for (const char* light : {"Bulb", "Spot", "Area", "Disc", "Volume"}) {
        perLight.push_back({std::string("diffuse") + light, 1.0f});
        EXPECT_GT(vorn::test::largestValue(image, std::string("diffuse") + light), 0.05f) << light;
    }
    EXPECT_EQ(vorn::test::expectLayerIsTheSum(image, "diffuse", perLight), 0);
    for (const char* layer : {"shadow", "shadowLuminance", "irradianceShadow", "irradianceShadowLuminance"}) {
        EXPECT_GT(vorn::test::largestValue(image, layer), 0.05f) << layer;
    }
}

} // namespace
