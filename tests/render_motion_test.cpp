// Motion in a render by vornrender: objects and the camera moving over the
// shutter give the motion-vector passes their displacement, moving objects
// blur through the eye samples' times, and bad motion keys are refused.
#include "render_readback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using vorn::test::ExrReadback;
using vorn::test::layer;
using vorn::test::renderAndRead;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;
using vorn::test::Vector;

constexpr int width = 16;
constexpr int height = 8;
constexpr double aperture = 8.0;
constexpr double cameraZ = 10.0;

// A camera at (0, 0, 10) looking down -z at two spheres, "mover" on the left
// and "still" on the right; the passes hold the two motion vectors and the
// hit point.
struct MotionScene {
    bool orthographic = true;
    bool motion = true;
    double shutter[2] = {0.0, 1.0};
    std::string moverMotion;  // its motionTransform, if any
    std::string cameraMotion; // the camera's, if any
    int samples = 1;
    double moverRadius = 1.5;
    double moverX = -2.0;

    std::string text() const {
        const std::string projection = orthographic ? "orthographic" : "perspective";
        const double planeWidth = orthographic ? aperture : 1.2;
        return R"({
  "options": {"samplesPerPixel": )" +
               std::to_string(samples) + R"(, "stateShaders": ["frameBufferState"], "motion": )" +
               (motion ? "true" : "false") + R"(, "shutter": [)" + std::to_string(shutter[0]) + ", " +
               std::to_string(shutter[1]) + R"(]},
  "camera": {
    "resolution": [16, 8], "projection": ")" +
               projection + R"(", "aperture": )" + std::to_string(planeWidth) + R"(,
    "transform": {"translate": [0, 0, 10]})" +
               (cameraMotion.empty() ? "" : ", \"motionTransform\": " + cameraMotion) + R"(,
    "frameBuffers": [{"frameBuffer": "custom", "passType": 30}],
    "nonMaterialPasses": ["motion3D", "motion2D", "position", "coverage"]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "motion3D", "shader": "keloPassMotionVector3D", "parameters": {"nonMaterialPass": 0}},
    {"name": "motion2D", "shader": "keloPassMotionVector2D", "parameters": {"nonMaterialPass": 1}},
    {"name": "position", "shader": "keloPassWorldPosition", "parameters": {"nonMaterialPass": 2}},
    {"name": "coverage", "shader": "keloPassCoverage", "parameters": {"nonMaterialPass": 3}},
    {"name": "grey", "shader": "foreignDiffuse", "parameters": {"color": [0.5, 0.5, 0.5], "ambient": 0.2}},
    {"name": "engine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "grey"},
                    "extraShaders": [{"connect": "motion3D"}, {"connect": "motion2D"}, {"connect": "position"},
                                     {"connect": "coverage"}]}}
  ],
  "materials": [{"name": "grey", "shader": "engine"}],
  "objects": [
    {"name": "mover", "sphere": {"center": [)" +
               std::to_string(moverX) + R"(, 0, 0], "radius": )" + std::to_string(moverRadius) +
               R"(}, "material": "grey")" +
               (moverMotion.empty() ? "" : ", \"motionTransform\": " + moverMotion) + R"(},
    {"name": "still", "sphere": {"center": [3, 0, 0], "radius": 1.2}, "material": "grey"}
  ]
})";
    }

    // Where the camera at time 0 sees the world point, in pixels.
    Vector raster(const Vector& p) const {
        if (orthographic) {
            return {width * 0.5 + width * p.x / aperture,
                    height * 0.5 + height * p.y / (aperture * height / width), 0};
        }
        const double depth = cameraZ - p.z;
        const double planeWidth = 1.2;
        return {width * 0.5 + width * (p.x / depth) / planeWidth,
                height * 0.5 + height * (p.y / depth) / (planeWidth * height / width), 0};
    }
};

// Motion vectors are checked to a thousandth of a unit or pixel.
void expectMotion(const Vector& actual, const Vector& expected, const std::string& what) {
    vorn::test::expectVector(actual, expected, 1e-3, what);
}

// Image columns of the two spheres' centres (row 3 lies just above the axis).
constexpr int moverColumn = 4;
constexpr int stillColumn = 13;
constexpr int centreRow = 3;

TEST(RenderMotion, MotionVectorsAreTheDisplacementOverTheShutter) {
    struct Case {
        const char* what;
        MotionScene scene;
        Vector mover; // the 3-D motion vectors at the spheres' centres
        Vector still;
    };
    const std::string alongX = R"({"translate": [0.5, 0, 0]})";
    const Case cases[] = {
        {"a translating sphere", {true, true, {0, 1}, alongX, ""}, {0.5, 0, 0}, {0, 0, 0}},
        {"in perspective", {false, true, {0, 1}, alongX, ""}, {0.5, 0, 0}, {0, 0, 0}},
        {"over half the movement", {true, true, {0.25, 0.75}, alongX, ""}, {0.25, 0, 0}, {0, 0, 0}},
        {"with the motion switch off", {true, false, {0, 1}, alongX, ""}, {0, 0, 0}, {0, 0, 0}},
        {"a camera moving up",
         {true, true, {0, 1}, "", R"({"translate": [0, 0.5, 10]})"},
         {0, -0.5, 0},
         {0, -0.5, 0}},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        ExrReadback image;
        ASSERT_NO_FATAL_FAILURE(renderAndRead(scratch, c.scene.text(), image)) << c.what;
        const std::pair<int, Vector> centres[] = {{moverColumn, c.mover}, {stillColumn, c.still}};
        for (const auto& [column, motion] : centres) {
            const std::string what = std::string(c.what) + " at column " + std::to_string(column);
            ASSERT_EQ(image.at("coverage.R", column, centreRow), 1.0f) << what;
            expectMotion(layer(image, "motion3D", column, centreRow), motion, what + ", 3-D");
            // The projected displacement of the hit point, which the position pass gives.
            const Vector point = layer(image, "position", column, centreRow);
            const Vector from = c.scene.raster(point);
            const Vector to = c.scene.raster(point + motion);
            expectMotion(layer(image, "motion2D", column, centreRow), {to.x - from.x, to.y - from.y, 0},
                         what + ", 2-D");
        }
    }
}

// A sphere of radius 1 crossing four units along x over the shutter covers a
// pixel on its path only while it passes; with many samples the coverage pass
// shows that share of the shutter.
TEST(RenderMotion, AMovingSphereBlursAcrossItsPath) {
    MotionScene scene;
    scene.samples = 64;
    scene.moverRadius = 1.0;
    scene.moverX = -3.0;
    scene.moverMotion = R"({"translate": [4, 0, 0]})";
    ScratchDirectory scratch;
    ExrReadback image;
    ASSERT_NO_FATAL_FAILURE(renderAndRead(scratch, scene.text(), image));
    const double y = (height - 1 - centreRow + 0.5 - height * 0.5) * aperture / width;
    const double halfChord = std::sqrt(1.0 - y * y);
    for (int column = 0; column < 8; ++column) {
        const double x = (column + 0.5 - width * 0.5) * aperture / width;
        // The centre runs from -3 to 1 as the time runs from 0 to 1.
        const double enters = std::clamp((x - halfChord + 3.0) / 4.0, 0.0, 1.0);
        const double leaves = std::clamp((x + halfChord + 3.0) / 4.0, 0.0, 1.0);
        EXPECT_NEAR(image.at("coverage.R", column, centreRow), leaves - enters, 0.1) << "column " << column;
    }
}

// The demo scene's moving sphere travels one unit along x, the spinning one
// turns in place; its label layer holds the four labels its objects write.
TEST(RenderMotion, TheDemoScenesPassesShowItsMotionAndLabels) {
    ScratchDirectory scratch;
    const vorn::test::RenderRun run =
        runVornrender(scratch, std::string("'") + VORN_PASSES_SCENE + "' -o '" + scratch.file("out") +
                                   "' --spp 2 --threads 2");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExrReadback image;
    std::string error;
    ASSERT_TRUE(vorn::test::readExr(scratch.file("out/passes.exr"), image, error)) << error;
    const std::vector<float>& motionX = image.pixels.at("motion3D.X");
    const std::vector<float>& motionZ = image.pixels.at("motion3D.Z");
    EXPECT_NEAR(*std::max_element(motionX.begin(), motionX.end()), 1.0f, 1e-3) << "the moving sphere";
    EXPECT_GT(*std::max_element(motionZ.begin(), motionZ.end()), 0.1f) << "the spinning sphere";
    std::vector<uint32_t> labels;
    ASSERT_TRUE(vorn::test::readExrLabels(scratch.file("out/passes.exr"), "customLabel.label",
                                          scratch.file("labels.exr"), labels, error))
        << error;
    EXPECT_EQ(std::set<uint32_t>(labels.begin(), labels.end()), (std::set<uint32_t>{0, 1, 2, 3, 4}));
}

TEST(RenderMotion, BadMotionKeysAreRefused) {
    const std::pair<MotionScene, std::string> cases[] = {
        {{true, true, {0.5, 0.25}, "", ""}, "/options/shutter: the shutter cannot close before it opens"},
        {{true, true, {0, 1.5}, "", ""}, "/options/shutter/1: the number 1.5 is outside [0, 1]"},
        {{true, true, {0, 1}, R"({"scale": 0})", ""},
         "/objects/0/motionTransform: the transform cannot be inverted"},
    };
    for (const auto& [scene, message] : cases) {
        ScratchDirectory scratch;
        const std::string file = scratch.write("bad.json", scene.text());
        const auto run = runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "'");
        EXPECT_EQ(run.exitCode, 2) << message << ": " << run.err;
        EXPECT_EQ(run.err, "error: " + file + ": " + message + "\n");
    }
}

} // namespace
