// The EXR file as compositors read it, through oiiotool: the eye colour as the
// file's main image, scalar and vector passes with one and three channels,
// 16-bit colour on request, and the render's metadata.
#include "render_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using vorn::test::commandOutput;
using vorn::test::ExrReadback;
using vorn::test::readExr;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// A 4 x 2 orthographic view: a quad in the top-left quadrant writes its depth,
// coverage, normal and label; the rest sees the sky.
const char* const layoutScene = R"({
  "options": {"samplesPerPixel": 1, "stateShaders": ["frameBufferState"]},
  "camera": {
    "resolution": [4, 2], "projection": "orthographic", "aperture": 4, "clip": [0.5, 10], "environment": "sky",
    "frameBuffers": [{"frameBuffer": "id", "passType": 30}],
    "nonMaterialPasses": ["depth", "coverage", "normal"],
    "labelFrameBuffers": ["id"],
    "layerChannels": {"depth": "Z", "coverage": "Y", "normal": "XYZ"}
  },
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "sky", "shader": "foreignEnvironment", "parameters": {"color": [0.25, 0.5, 0.75, 1]}},
    {"name": "diffuse", "shader": "foreignDiffuse", "parameters": {"color": [1, 0.5, 0.25], "ambient": 1}},
    {"name": "depthPass", "shader": "keloPassCameraDepth", "parameters": {"nonMaterialPass": 0, "passIndex": 0}},
    {"name": "coveragePass", "shader": "keloPassCoverage", "parameters": {"nonMaterialPass": 1, "passIndex": 1}},
    {"name": "normalPass", "shader": "keloPassNormal", "parameters": {"nonMaterialPass": 2, "passIndex": 2}},
    {"name": "label", "shader": "keloVornWriteToLabelBuffer",
     "parameters": {"bufferIndex": 0, "operation": 3, "writeMode": 2, "factor": 1, "labelValue": 7}},
    {"name": "engine", "shader": "keloVornShadingEngine",
     "parameters": {"surfaceShader": {"connect": "diffuse"},
                    "extraShaders": [{"connect": "depthPass"}, {"connect": "coveragePass"},
                                     {"connect": "normalPass"}, {"connect": "label"}]}}
  ],
  "materials": [{"name": "flat", "shader": "engine"}],
  "objects": [{"name": "quad", "material": "flat",
               "mesh": {"positions": [[-2, 0, -1], [0, 0, -1], [0, 1, -1], [-2, 1, -1]],
                        "triangles": [[0, 1, 2], [0, 2, 3]]}}]
})";

// What one run of the renderer leaves for a test: the process result, the decoded image and the
// path of the file, which the tests hand to oiiotool again. The path lies in the caller's scratch
// directory, so that object has to outlive its use.
struct Layout {
    vorn::test::RenderRun run;
    ExrReadback image;
    std::string exr;
};

// Renders the layout scene with extra command-line options and reads the result back. The checks
// are EXPECT because ASSERT needs a function returning void; after a failure the caller still gets
// a Layout, whose image may be empty.
Layout renderLayout(const ScratchDirectory& scratch, const std::string& options) {
    Layout layout;
    // The paths are quoted for the shell, but the options are not, so they can be empty or hold
    // several flags.
    layout.run = runVornrender(scratch, "'" + scratch.write("scene.json", layoutScene) + "' -o '" +
                                            scratch.file("out") + "' " + options);
    EXPECT_EQ(layout.run.exitCode, 0) << layout.run.err;
    // The output takes its name from the scene file: scene.json becomes scene.exr in the output
    // directory.
    layout.exr = scratch.file("out/scene.exr");
    std::string error;
    EXPECT_TRUE(readExr(layout.exr, layout.image, error)) << error;
    return layout;
}

TEST(RenderExrLayout, PassesHaveTheChannelsOfWhatTheyHold) {
    ScratchDirectory scratch;
    for (const bool half : {false, true}) {
        const Layout layout = renderLayout(scratch, half ? "--half" : "");
        const ExrReadback& image = layout.image;
        // The layers are expected in alphabetical order, not in the order the camera declares
        // them, which is depth, coverage, normal.
        const std::vector<std::string> channels{"R",       "G",        "B",        "A",        "coverage.Y",
                                                "depth.Z", "id.label", "normal.X", "normal.Y", "normal.Z"};
        ASSERT_EQ(image.channels, channels) << "the main image first, then the layers";
        // The --half option changes the four colour channels alone; passes stay float and the
        // label stays uint.
        const char* colour = half ? "half" : "float";
        const std::map<std::string, std::string> formats{
            {"R", colour},           {"G", colour},        {"B", colour},        {"A", colour},
            {"coverage.Y", "float"}, {"depth.Z", "float"}, {"id.label", "uint"}, {"normal.X", "float"},
            {"normal.Y", "float"},   {"normal.Z", "float"}};
        EXPECT_EQ(image.formats, formats);
        // Pixel (1, 0) sees the quad at (-0.5, 0.5, -1), pixel (3, 1) the sky.
        EXPECT_FLOAT_EQ(image.at("R", 1, 0), 1.0f);
        // The sky's blue component, unchanged by the render.
        EXPECT_FLOAT_EQ(image.at("B", 3, 1), 0.75f);
        // Depth is the distance from the camera's origin to the hit point, even in this
        // orthographic view: 0.25 + 0.25 + 1 = 1.5 under the root. The distance along the view
        // axis would be 1.
        EXPECT_NEAR(image.at("depth.Z", 1, 0), std::sqrt(1.5f), 1e-5f);
        EXPECT_FLOAT_EQ(image.at("coverage.Y", 1, 0), 1.0f);
        EXPECT_FLOAT_EQ(image.at("normal.Z", 1, 0), 1.0f);
        // The sky pixel runs no pass shader, so its depth stays 0.
        EXPECT_FLOAT_EQ(image.at("depth.Z", 3, 1), 0.0f);
    }
}

// A generic reader writes the main image, the eye colour (oiiotool lists a
// PNG's 8-bit values as they are stored).
TEST(RenderExrLayout, AGenericReaderShowsTheEyeColour) {
    ScratchDirectory scratch;
    const Layout layout = renderLayout(scratch, "");
    const std::string png = scratch.file("main.png");
    // The command's output is dropped; if the conversion fails, reading the PNG below reports it.
    commandOutput("oiiotool '" + layout.exr + "' -o '" + png + "' 2>&1");
    ExrReadback main;
    std::string error;
    ASSERT_TRUE(readExr(png, main, error)) << error;
    // Exactly four channels: none of the pass or label layers may reach the converted image.
    ASSERT_EQ(main.channels, (std::vector<std::string>{"R", "G", "B", "A"}));
    for (const char* channel : {"R", "G", "B", "A"}) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Half a step is the most that rounding to 8 bits can add: 0.25 * 255 is 63.75 and
                // is stored as 64. The values are scaled linearly, with no display curve in
                // between.
                EXPECT_NEAR(main.at(channel, x, y), layout.image.at(channel, x, y) * 255.0f, 0.5f)
                    << channel << " at " << x << ", " << y;
            }
        }
    }
}

// The numbers of a "name: a, b, ..." line of oiiotool's header listing.
std::vector<double> attributeNumbers(const std::string& listing, const std::string& name) {
    const size_t start = listing.find(name + ": ");
    std::vector<double> numbers;
    // A missing attribute gives an empty list, which the callers' comparisons then report along
    // with the listing.
    if (start == std::string::npos) {
        return numbers;
    }
    // Takes the text between the separator and the end of the line, so "samplesPerPixel: 1" leaves
    // "1". On a last line without a newline the length is huge, and substr cuts it at the end of
    // the string.
    std::string line =
        listing.substr(start + name.size() + 2, listing.find('\n', start) - start - name.size() - 2);
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream values(line);
    // Extraction stops at the first text that is not a number, so a quoted value yields an empty
    // list.
    for (double v = 0.0; values >> v;) {
        numbers.push_back(v);
    }
    return numbers;
}

TEST(RenderExrLayout, TheHeaderDescribesTheRender) {
    ScratchDirectory scratch;
    const Layout layout = renderLayout(scratch, "");
    const std::string listing = commandOutput("oiiotool -v --info '" + layout.exr + "' 2>&1");
    // The open quote and trailing space pin the program's name and leave the version after it
    // free.
    EXPECT_NE(listing.find("Software: \"vornrender "), std::string::npos) << listing;
    EXPECT_NE(listing.find("sceneFile: \"scene.json\""), std::string::npos) << listing;
    EXPECT_EQ(attributeNumbers(listing, "samplesPerPixel"), std::vector<double>{1.0}) << listing;
    // The time differs from run to run, so only the presence of a single number is checked.
    EXPECT_EQ(attributeNumbers(listing, "renderTime").size(), 1u) << listing;
    // The scene gives its camera no transform, hence the identity matrix.
    const std::vector<double> toCamera = attributeNumbers(listing, "worldToCamera");
    EXPECT_EQ(toCamera, (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})) << listing;
    // The image's corners at the clip range's ends map onto the corners of the device cube.
    const std::vector<double> m = attributeNumbers(listing, "worldToNDC");
    // The loops below index up to element 15, so a shorter list has to end the test here.
    ASSERT_EQ(m.size(), 16u) << listing;
    // An aperture of 4 at 4 x 2 pixels spans x from -2 to 2 and y from -1 to 1. The camera looks
    // down -z, so the clip distances 0.5 and 10 lie at z -0.5 and -10 and map to -1 and 1.
    const struct {
        double x, y, z;
        double ndc[3];
    } corners[] = {{-2, -1, -0.5, {-1, -1, -1}}, {2, 1, -10, {1, 1, 1}}};
    for (const auto& corner : corners) {
        for (int axis = 0; axis < 3; ++axis) {
            // The point is a row vector multiplied from the left, so the translation sits in
            // elements 12 to 14.
            const double mapped =
                corner.x * m[axis] + corner.y * m[4 + axis] + corner.z * m[8 + axis] + m[12 + axis];
            const double w = corner.x * m[3] + corner.y * m[7] + corner.z * m[11] + m[15];
            EXPECT_NEAR(mapped / w, corner.ndc[axis], 1e-5) << axis;
        }
    }
}

} // namespace
