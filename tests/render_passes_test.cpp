// The render-pass and write-to-buffer shaders in a render by vornrender: run
// as the extra shaders of a shading engine, they fill the non-material passes
// and a custom buffer, read back here against the analytic sphere; write-to-
// label shaders fill a label buffer.
#include "render_readback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::test::expectVector;
using vorn::test::ExrReadback;
using vorn::test::layer;
using vorn::test::renderAndRead;
using vorn::test::ScratchDirectory;
using vorn::test::Vector;

// These constants repeat the resolution, aperture, camera and sphere written in sphereScene. The
// expected values are computed from them and not from the scene text, so a change to either has to
// be made in both. The label test also uses width and height for its own 8 x 6 image.
constexpr int width = 8;
constexpr int height = 6;
constexpr double aperture = 1.2;
const double cameraOrigin[3] = {0.5, 0.25, 6.0};
const double sphereCentre[3] = {0.3, -0.2, 0.0};
constexpr double sphereRadius = 1.2;

// A sphere seen by a shifted camera; the engine's extra shaders are the passes
// and a colour write in the extra-shader mode.
const char* const sphereScene = R"({
  "options": {"samplesPerPixel": 1, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [8, 6], "aperture": 1.2, "transform": {"translate": [0.5, 0.25, 6]},
    "frameBuffers": [{"frameBuffer": "custom", "passType": 30}],
    "nonMaterialPasses": ["worldPosition", "depth", "normal", "occlusion"]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "position", "shader": "keloPassWorldPosition", "parameters": {"nonMaterialPass": 0}},
    {"name": "depth", "shader": "keloPassCameraDepth", "parameters": {"nonMaterialPass": 1}},
    {"name": "normal", "shader": "keloPassNormal", "parameters": {"nonMaterialPass": 2}},
    {"name": "occlusion", "shader": "keloPassAmbientOcclusion", "parameters": {"nonMaterialPass": 3}},
    {"name": "colour", "shader": "keloVornWriteToColorBuffer",
     "parameters": {"operation": 3, "writeMode": 2, "factor": 1, "colorValue": [0.25, 0.5, 0.75], "alphaValue": 1}},
    {"name": "grey", "shader": "foreignDiffuse", "parameters": {"color": [0.5, 0.5, 0.5], "ambient": 0}},
    {"name": "engine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "grey"},
                    "extraShaders": [{"connect": "position"}, {"connect": "depth"}, {"connect": "normal"},
                                     {"connect": "occlusion"}, {"connect": "colour"}]}}
  ],
  "materials": [{"name": "grey", "shader": "engine"}],
  "objects": [{"name": "ball", "sphere": {"center": [0.3, -0.2, 0], "radius": 1.2}, "material": "grey"}]
})";

// Where the eye ray through the centre of pixel (x, y) meets the sphere; the
// raster's y runs upwards, so image row 0 is raster row height - 1.
std::optional<Vector> sphereHit(int x, int row) {
    // The aperture is the width of the image plane; its height follows from the aspect ratio, 1.2
    // / (8 / 6) = 0.9.
    const double aspect = static_cast<double>(width) / height;
    // For row 0 this gives 5.5, the centre of the topmost raster row, which lands at (5.5 - 3) / 6
    // * 0.9 = 0.375 on the image plane.
    const double rasterY = height - 1 - row + 0.5;
    // The plane lies one unit in front of the camera. The camera is only translated, not turned,
    // so this direction already holds in world space.
    Vector direction{(x + 0.5 - width * 0.5) / width * aperture,
                     (rasterY - height * 0.5) / height * aperture / aspect, -1.0};
    const double length = std::sqrt(dot(direction, direction));
    // With a unit direction the quadratic's leading coefficient is 1, and t below is a plain
    // distance.
    direction = {direction.x / length, direction.y / length, direction.z / length};
    const Vector origin{cameraOrigin[0], cameraOrigin[1], cameraOrigin[2]};
    const Vector toOrigin = origin - Vector{sphereCentre[0], sphereCentre[1], sphereCentre[2]};
    // Half of the linear coefficient: the equation is t * t + 2 * b * t + c = 0, so the
    // discriminant reduces to b * b - c and no factors of 2 or 4 appear.
    const double b = dot(toOrigin, direction);
    const double discriminant = b * b - (dot(toOrigin, toOrigin) - sphereRadius * sphereRadius);
    // Below zero the ray misses the sphere; a tangent ray, at exactly zero, still counts as a hit.
    if (discriminant < 0) {
        return std::nullopt;
    }
    // The smaller root is the side facing the camera. It is positive for a hit because the camera,
    // about 6 units from the centre, is well outside the radius of 1.2.
    const double t = -b - std::sqrt(discriminant);
    return Vector{origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t};
}

// Each pixel has one sample, compared with the ray through the pixel's centre. The analytic hit
// decides which expectation applies, so a disagreement about the silhouette fails too.
TEST(RenderPasses, PositionDepthAndNormalPassesMatchTheAnalyticSphere) {
    ScratchDirectory scratch;
    ExrReadback image;
    ASSERT_NO_FATAL_FAILURE(renderAndRead(scratch, sphereScene, image));
    int hits = 0;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const std::string at = " at " + std::to_string(x) + ", " + std::to_string(row);
            const std::optional<Vector> hit = sphereHit(x, row);
            if (!hit) {
                // A missed ray runs no material: the passes keep their cleared value.
                expectVector(layer(image, "worldPosition", x, row), {0, 0, 0}, 1e-4, "missed position" + at);
                // An exact comparison is possible because nothing is computed for a missed pixel.
                EXPECT_EQ(image.at("depth.R", x, row), 0.0f) << "missed depth" << at;
                continue;
            }
            ++hits;
            const Vector centre{sphereCentre[0], sphereCentre[1], sphereCentre[2]};
            const Vector fromCentre = *hit - centre;
            // The vector runs from the camera to the hit point; only its length is used, so the
            // sign does not matter.
            const Vector toCamera = *hit - Vector{cameraOrigin[0], cameraOrigin[1], cameraOrigin[2]};
            expectVector(layer(image, "worldPosition", x, row), *hit, 1e-4, "position" + at);
            EXPECT_NEAR(image.at("depth.R", x, row), std::sqrt(dot(toCamera, toCamera)), 1e-4)
                << "depth" << at;
            // Dividing the offset from the centre by the radius gives the outward unit normal.
            expectVector(
                layer(image, "normal", x, row),
                {fromCentre.x / sphereRadius, fromCentre.y / sphereRadius, fromCentre.z / sphereRadius}, 1e-4,
                "normal" + at);
            // Nothing but the convex sphere itself: every occlusion ray leaves open.
            expectVector(layer(image, "occlusion", x, row), {1, 1, 1}, 1e-4, "occlusion" + at);
            // The colour is the constant given to the write shader, so it is the same wherever the
            // sphere is hit.
            expectVector(layer(image, "custom", x, row), {0.25, 0.5, 0.75}, 1e-4, "custom colour" + at);
        }
    }
    // Together the two bounds prove that both branches of the loop ran: some pixels hit the sphere
    // and at least one missed it.
    EXPECT_GT(hits, 4);
    EXPECT_LT(hits, width * height);
}

// A floor seen from above under a ceiling that eye rays pass through: the
// occlusion rays of the floor meet the ceiling unless it is hidden from them
// too, and the occlusion pass goes from open (white) to closed (black).
std::string ceilingScene(bool ceilingOccludes) {
    // The camera at y 0.5 looks down at the floor at y 0, with the ceiling at y 1 above both. Its
    // up vector is -z because the view runs along y, and an up vector parallel to the view would
    // leave the orientation undefined. The two variants differ only in the ceiling's shadow flag,
    // so a change in the pass comes from that flag.
    return R"({
  "options": {"stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [2, 2], "projection": "orthographic", "aperture": 2,
    "transform": {"lookAt": {"from": [0, 0.5, 0], "to": [0, 0, 0], "up": [0, 0, -1]}},
    "frameBuffers": [{"frameBuffer": "custom", "passType": 30}],
    "nonMaterialPasses": ["occlusion"]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "occlusion", "shader": "keloPassAmbientOcclusion", "parameters": {"nonMaterialPass": 0}},
    {"name": "grey", "shader": "foreignDiffuse", "parameters": {"color": [0.5, 0.5, 0.5], "ambient": 0}},
    {"name": "engine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "grey"}, "extraShaders": [{"connect": "occlusion"}]}}
  ],
  "materials": [{"name": "grey", "shader": "engine"}],
  "objects": [
    {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "grey"},
    {"name": "ceiling", "plane": {"point": [0, 1, 0], "normal": [0, -1, 0]}, "material": "grey",
     "visible": {"eye": false, "shadow": )" +
           std::string(ceilingOccludes ? "true" : "false") + R"(}}
  ]
})";
}

TEST(RenderPasses, TheOcclusionPassTracesTheScene) {
    // Both planes are infinite and parallel, so a ray leaving the floor upwards meets the ceiling.
    // The result is therefore exactly 0 or exactly 1, and needs no tolerance.
    const std::pair<bool, float> cases[] = {{true, 0.0f}, {false, 1.0f}};
    for (const auto& [ceilingOccludes, exposure] : cases) {
        ScratchDirectory scratch;
        ExrReadback image;
        ASSERT_NO_FATAL_FAILURE(renderAndRead(scratch, ceilingScene(ceilingOccludes), image));
        // Alpha is checked along with red, so the exposure has to reach it as well.
        for (const char* channel : {"occlusion.R", "occlusion.A"}) {
            EXPECT_EQ(image.at(channel, 1, 1), exposure)
                << channel << ", ceiling occludes: " << ceilingOccludes;
        }
    }
}

// A Lambert ball in front of a lit wall, with three world-position passes as
// the engines' extra shaders. The ball takes part in pass 0 only: pass 1 lets
// the ray continue through it to the wall, pass 2 writes black there.
constexpr int wallWidth = 48;
// The size has to match the resolution in the scene text below.
constexpr int wallHeight = 36;
// With focal and aperture both 1, the view is as wide as it is distant: 9 units across 48 pixels
// at the wall, or 0.1875 per pixel.
constexpr double wallDistance = 9.0; // from the camera at z 6 to the wall at z -3

// Builds the scene with or without the pass that continues through the ball. Nothing else differs
// between the two, so comparing their renders isolates the effect of that pass. Both engines get
// the same extra shaders; the ball's passMask "1" is what sets it apart from the wall.
std::string ballBeforeWallScene(bool continuingPass) {
    // The continuing pass is put first, ahead of the other two, and its text carries the comma
    // that separates it from them.
    const std::string extraShaders = std::string(continuingPass ? R"({"connect": "posBehind"}, )" : "") +
                                     R"({"connect": "posOwn"}, {"connect": "posBlack"})";
    // An unfinished JSON fragment shared by both surfaces: it opens the parameters and ends in a
    // comma, so each use has to add the colour and diffuse values and close the braces. With
    // ambient and incandescence black, light is the only source of surface colour.
    const std::string lambert = R"("shader": "keloVornLambert", "parameters": {"writeOperation": 1,
        "matteOpacityMode": 1, "matteOpacity": 1, "ambientColor": [0, 0, 0], "incandescence": [0, 0, 0],
        "refractiveIndex": 1, )";
    return R"({
  "options": {"samplesPerPixel": 1, "shadows": "off", "stateShaders": ["fbState"]},
  "camera": {
    "resolution": [48, 36], "focal": 1, "aperture": 1, "transform": {"translate": [0, 0, 6]},
    "frameBuffers": [{"frameBuffer": "beauty", "passType": 0}],
    "nonMaterialPasses": ["own", "behind", "black"]
  },
  "shaders": [
    {"name": "fbState", "shader": "keloFrameBufferState"},
    {"name": "ballSurface", )" +
           lambert + R"("color": [0.9, 0.5, 0.2], "diffuse": 0.8}},
    {"name": "wallSurface", )" +
           lambert + R"("color": [0.3, 0.6, 0.9], "diffuse": 0.7}},
    {"name": "ballEngine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "ballSurface"}, "extraShaders": [)" +
           extraShaders + R"(]}},
    {"name": "wallEngine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "wallSurface"}, "extraShaders": [)" +
           extraShaders + R"(]}},
    {"name": "sun", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1.2, "emitDiffuse": true, "emitSpecular": true,
                    "useRayTraceShadows": false, "shadowColour": [0, 0, 0], "shadowRays": 0,
                    "rayDepthLimit": 4, "lightAngle": 0}},
    {"name": "posBehind", "shader": "keloPassWorldPosition",
     "parameters": {"nonMaterialPass": 1, "passIndex": 1, "writeBlack": false}},
    {"name": "posOwn", "shader": "keloPassWorldPosition", "parameters": {"nonMaterialPass": 0, "passIndex": 0}},
    {"name": "posBlack", "shader": "keloPassWorldPosition",
     "parameters": {"nonMaterialPass": 2, "passIndex": 2, "writeBlack": true}}
  ],
  "materials": [{"name": "ball", "shader": "ballEngine"}, {"name": "wall", "shader": "wallEngine"}],
  "lights": [{"name": "sun", "shader": "sun", "kind": "directional",
              "transform": {"lookAt": {"from": [0, 0, 0], "to": [-0.26, -0.43, -0.86], "up": [0, 1, 0]}}}],
  "objects": [
    {"name": "wall", "plane": {"point": [0, 0, -3], "normal": [0, 0, 1]}, "material": "wall"},
    {"name": "ball", "sphere": {"center": [0, 0, 0], "radius": 1.2}, "material": "ball", "passMask": "1"}
  ]
})";
}

// Where the eye ray through the centre of image pixel (x, row) meets the wall.
Vector wallHit(int x, int row) {
    // Pixels are square, so y is divided by the width as well. Pixel (0, 0) gives x = (0.5 - 24) /
    // 48 * 9 = -4.40625 and y = (18 - 0.5) / 48 * 9 = 3.28125. Rows count downwards, hence the
    // reversed sign for y.
    return {(x + 0.5 - wallWidth * 0.5) / wallWidth * wallDistance,
            (wallHeight * 0.5 - row - 0.5) / wallWidth * wallDistance, -3.0};
}

// The ball is centred on the origin, so a position on its surface has length 1.2. Points of the
// wall have z -3 and are at least 3 away, and a cleared pixel has length 0, so neither can be
// taken for the ball.
bool onBall(const ExrReadback& image, int x, int row) {
    const Vector own = layer(image, "own", x, row);
    return std::fabs(std::sqrt(dot(own, own)) - 1.2) < 1e-3;
}

// Renders the scene twice, without and with the continuing pass, and compares the pictures pixel
// by pixel. The pass itself is checked against the wall's geometry, and the ball's pixels also
// against its own colour.
TEST(RenderPasses, APassContinuedThroughAnExcludedBallLeavesTheBeautyAlone) {
    // Each render has a directory of its own, so neither can read the other's output.
    ScratchDirectory plainScratch;
    ScratchDirectory continuedScratch;
    ExrReadback plain;
    ExrReadback continued;
    ASSERT_NO_FATAL_FAILURE(renderAndRead(plainScratch, ballBeforeWallScene(false), plain));
    ASSERT_NO_FATAL_FAILURE(renderAndRead(continuedScratch, ballBeforeWallScene(true), continued));
    int ballPixels = 0;
    int litBallPixels = 0;
    for (int row = 0; row < wallHeight; ++row) {
        for (int x = 0; x < wallWidth; ++x) {
            const std::string at = " at " + std::to_string(x) + ", " + std::to_string(row);
            for (const char* channel : {".R", ".G", ".B", ".A"}) {
                const std::string beauty = std::string("beauty") + channel;
                const std::string eye = vorn::test::channelOf("rgba", channel);
                // The comparisons are exact on purpose: the beauty buffer has to equal the eye
                // colour within one render, and both have to equal the render without the
                // continuing pass. Shading the wall behind the ball must not add even a small
                // amount to either.
                EXPECT_EQ(continued.at(beauty, x, row), continued.at(eye, x, row)) << beauty << at;
                EXPECT_EQ(continued.at(beauty, x, row), plain.at(beauty, x, row)) << beauty << at;
                EXPECT_EQ(continued.at(eye, x, row), plain.at(eye, x, row)) << eye << at;
            }
            // Checked on every pixel, whether or not the ball covers it: behind the ball the pass
            // has to hold the wall's position as if the ball were absent.
            expectVector(layer(continued, "behind", x, row), wallHit(x, row), 1e-4, "behind" + at);
            if (!onBall(continued, x, row)) {
                continue;
            }
            ++ballPixels;
            // This pass leaves the ball out too, but with writeBlack set the ray stops there and
            // the pass holds black instead of the wall.
            expectVector(layer(continued, "black", x, row), {0, 0, 0}, 1e-4, "black" + at);
            // Where the sun reaches, the ball's Lambert colour: its surface colour
            // times a positive factor.
            const Vector beauty = layer(continued, "beauty", x, row);
            // Pixels the sun does not reach are black; skipping them also keeps the ratios below
            // from dividing by zero.
            if (beauty.x > 0.0) {
                ++litBallPixels;
                // Dividing by red cancels the unknown lighting factor and leaves the ratios of the
                // surface colour 0.9, 0.5, 0.2, about 0.556 and 0.222. Alpha is compared as it is.
                expectVector({beauty.y / beauty.x, beauty.z / beauty.x, continued.at("beauty.A", x, row)},
                             {0.5 / 0.9, 0.2 / 0.9, 1.0}, 1e-4, "ball colour" + at);
            }
        }
    }
    // Seen from 6 units away the ball has a radius of about 9.8 pixels and covers some 300, so the
    // limit is loose. It guards against checks that pass because no pixel was recognised as ball.
    EXPECT_GT(ballPixels, 100);
    // The sun shines from the camera's side, slightly above and to the right, so most of the
    // visible ball is lit.
    EXPECT_GT(litBallPixels, ballPixels / 2);
}

// Two spheres whose engines write the labels 3 and 5 into a label frame buffer.
const char* const labelScene = R"({
  "options": {"samplesPerPixel": 4, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [8, 6], "aperture": 1.2, "transform": {"translate": [0, 0, 6]},
    "frameBuffers": [{"frameBuffer": "ids", "passType": 30}], "labelFrameBuffers": ["ids"]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "three", "shader": "keloVornWriteToLabelBuffer",
     "parameters": {"operation": 3, "writeMode": 2, "factor": 1, "labelValue": 3}},
    {"name": "five", "shader": "keloVornWriteToLabelBuffer",
     "parameters": {"operation": 3, "writeMode": 2, "factor": 1, "labelValue": 5}},
    {"name": "grey", "shader": "foreignDiffuse", "parameters": {"color": [0.5, 0.5, 0.5], "ambient": 0}},
    {"name": "leftEngine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "grey"}, "extraShaders": [{"connect": "three"}]}},
    {"name": "rightEngine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "grey"}, "extraShaders": [{"connect": "five"}]}}
  ],
  "materials": [{"name": "left", "shader": "leftEngine"}, {"name": "right", "shader": "rightEngine"}],
  "objects": [{"name": "l", "sphere": {"center": [-1.2, 0, 0], "radius": 1.1}, "material": "left"},
              {"name": "r", "sphere": {"center": [1.2, 0, 0], "radius": 1.1}, "material": "right"}]
})";

// Labels are integers: the layer is a UINT channel, and a pixel whose samples
// see different labels takes one of them, never a blend of their bits.
TEST(RenderPasses, ALabelLayerReadsBackAsTheLabelsOfTheScene) {
    // The image is read first for the channel's format, then the labels are read as 32-bit
    // integers to compare their exact values.
    ScratchDirectory scratch;
    ExrReadback image;
    ASSERT_NO_FATAL_FAILURE(renderAndRead(scratch, labelScene, image));
    EXPECT_EQ(image.formats.at("ids.label"), "uint");
    std::vector<uint32_t> labels;
    std::string error;
    ASSERT_TRUE(vorn::test::readExrLabels(scratch.file("out/scene.exr"), "ids.label", scratch.file("ids.exr"),
                                          labels, error))
        << error;
    // The fixed indices below rely on one label for each pixel of the 8 x 6 image.
    ASSERT_EQ(labels.size(), static_cast<size_t>(width * height));
    for (size_t i = 0; i < labels.size(); ++i) {
        // An average of 3 and 5 would be 4, which is not in this set; 0 stands for samples that
        // see no object.
        EXPECT_TRUE(labels[i] == 0 || labels[i] == 3 || labels[i] == 5) << labels[i] << " at pixel " << i;
    }
    // Labels are stored row by row, so this is column 2 of row 3. Its centre lies at x = (2.5 - 4)
    // * 0.15 * 6 = -1.35 in the plane of the sphere centres, inside the left sphere around -1.2;
    // column 5 mirrors it at 1.35.
    EXPECT_EQ(labels[3 * width + 2], 3u);
    EXPECT_EQ(labels[3 * width + 5], 5u);
    EXPECT_EQ(labels[0], 0u) << "the corner sees no object";
}

} // namespace
