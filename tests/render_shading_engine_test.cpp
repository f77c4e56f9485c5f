// keloVornShadingEngine rendered end to end by vornrender: real rays through
// real objects, the frame-buffer records written by the objects' surfaces and
// read back from the EXR file.
#include "render_run.h"

#include <gtest/gtest.h>

namespace {

using vorn::test::ExrReadback;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// A 4 x 1 orthographic view of a red quad over the left half, in front of a
// blue quad over everything. Each quad's surface writes its colour into the
// custom pass "behind" and returns it; the red quad's material is excluded
// from that pass.
const char* const layeredScene = R"({
  "options": {"stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [4, 1], "projection": "orthographic", "aperture": 4,
    "frameBuffers": [{"frameBuffer": "behind", "passType": 30, "compositeTransparency": true}]
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "red", "shader": "keloVornWriteToColorBuffer",
     "parameters": {"bufferIndex": 0, "operation": 1, "writeMode": 1, "factor": 1,
                    "passThroughColor": [1, 0, 0, 1], "colorValue": [1, 0, 0], "alphaValue": 1}},
    {"name": "blue", "shader": "keloVornWriteToColorBuffer",
     "parameters": {"bufferIndex": 0, "operation": 1, "writeMode": 1, "factor": 1,
                    "passThroughColor": [0, 0, 1, 1], "colorValue": [0, 0, 1], "alphaValue": 1}},
    {"name": "redEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "red"}}},
    {"name": "blueEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "blue"}}}
  ],
  "materials": [{"name": "front", "shader": "redEngine", "passMask": "0"},
                {"name": "back", "shader": "blueEngine"}],
  "objects": [
    {"name": "frontQuad", "material": "front",
     "mesh": {"positions": [[-2, -1, -1], [0, -1, -1], [0, 1, -1], [-2, 1, -1]], "triangles": [[0, 1, 2], [0, 2, 3]]}},
    {"name": "backQuad", "material": "back",
     "mesh": {"positions": [[-2, -1, -2], [2, -1, -2], [2, 1, -2], [-2, 1, -2]], "triangles": [[0, 1, 2], [0, 2, 3]]}}
  ]
})";

void expectPixel(const ExrReadback& image, const std::string& layer, int x, const float (&rgba)[4]) {
    const char* channels[] = {".R", ".G", ".B", ".A"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(image.at(vorn::test::channelOf(layer, channels[c]), x, 0), rgba[c], 1e-5f)
            << layer << channels[c] << " at " << x;
    }
}

TEST(RenderShadingEngine, AnExcludedObjectLetsItsPassShowWhatLiesBehindIt) {
    ScratchDirectory scratch;
    const std::string file = scratch.write("scene.json", layeredScene);
    const vorn::test::RenderRun run =
        runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "' -v");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExrReadback image;
    std::string readError;
    vorn::test::readExr(scratch.file("out/scene.exr"), image, readError);
    ASSERT_TRUE(readError.empty()) << readError;
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int x = 0; x < 4; ++x) {
        expectPixel(image, "rgba", x, x < 2 ? red : blue);
        expectPixel(image, "behind", x, blue);
    }
    EXPECT_NE(run.out.find("memory: every block released"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("pins: none"), std::string::npos) << run.out;
}

} // namespace
