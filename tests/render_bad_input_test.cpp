// Bad scene files: each gives one message naming the file, the JSON path and
// what is wrong, exit code 2, and no output directory.
#include "render_run.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// A valid scene with two places to vary: the engine's parameters and the object.
std::string scene(const std::string& engineParameters, const std::string& object) {
    return R"({
  "camera": {"resolution": [2, 2]},
  "shaders": [
    {"name": "white", "shader": "foreignDiffuse", "parameters": {"color": [1, 1, 1]}},
    {"name": "engine", "shader": "keloVornSimpleShadingEngine", "parameters": )" +
           engineParameters + R"(}
  ],
  "materials": [{"name": "white", "shader": "engine"}],
  "objects": [)" +
           object + R"(]
})";
}

const std::string goodEngine = R"({"color": {"connect": "white"}, "alpha": 1})";
// A JSON value nested `depth` arrays deep.
std::string nested(size_t depth) {
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

// A scene of the largest resolution whose image has `layers` layers.
std::string hugeImage(int layers) {
    std::string names;
    for (int k = 1; k < layers; ++k) {
        names += (k > 1 ? ", \"" : "\"") + std::to_string(k) + "\"";
    }
    return R"({"camera": {"resolution": [16384, 16384], "nonMaterialPasses": [)" + names + "]}}";
}

void makeDirectory(const ScratchDirectory& scratch, const std::string& name) {
    std::filesystem::remove(scratch.file(name));
    std::filesystem::create_directory(scratch.file(name));
}

const std::string goodObject =
    R"({"name": "ball", "sphere": {"center": [0, 0, -3], "radius": 1}, "material": "white"})";

struct BadScene {
    const char* what;
    std::string text;
    std::string message; // the start of what follows "error: FILE: " on the one line
    std::function<void(const ScratchDirectory&)> prepare = {};
};

TEST(RenderBadInput, EachFaultGivesOneMessageAndNothingIsWritten) {
    const BadScene cases[] = {
        {"not JSON", "{\"camera\": {\"resolution\": [2, 2]},, }",
         "not valid JSON: at line 1, column 35: syntax error while parsing object key - unexpected ','; "
         "expected string literal"},
        {"unknown shader",
         R"({"camera": {"resolution": [2, 2]}, "shaders": [{"name": "a", "shader": "keloNoSuchShader"}]})",
         "/shaders/0/shader: no shader \"keloNoSuchShader\" is declared"},
        {"unknown parameter", scene(R"({"colour": [1, 1, 1]})", goodObject),
         "/shaders/1/parameters/colour: shader keloVornSimpleShadingEngine has no parameter \"colour\""},
        {"wrong type", scene(R"({"alpha": "opaque"})", goodObject),
         "/shaders/1/parameters/alpha: expected a number"},
        {"missing connection", scene(R"({"color": {"connect": "nobody"}})", goodObject),
         "/shaders/1/parameters/color: no shader instance is named \"nobody\""},
        {"missing mesh file", scene(goodEngine, R"({"name": "m", "mesh": {"file": "absent.json"}})"),
         "/objects/0/mesh/file: cannot open the mesh file \"absent.json\" (no such file)"},
        {"mesh file is a directory", scene(goodEngine, R"({"name": "m", "mesh": {"file": "meshes"}})"),
         "/objects/0/mesh/file: cannot open the mesh file \"meshes\" (it is a directory)",
         [](const ScratchDirectory& scratch) { makeDirectory(scratch, "meshes"); }},
        {"scene is a directory", "", "cannot open the scene file (it is a directory)",
         [](const ScratchDirectory& scratch) { makeDirectory(scratch, "bad.json"); }},
        {"number beyond a double", R"({"camera": {"resolution": [2, 2], "focal": -1e999}})",
         "not valid JSON: number overflow parsing '-1e999'"},
        {"deep parameters", scene(R"({"color": )" + nested(100000) + "}", goodObject),
         "/shaders/1/parameters/color/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/"
         "0/0/0/"
         "0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: arrays and objects nest deeper than 64 levels"},
        {"deep base", R"({"camera": {"resolution": [2, 2]}, "base": {"filterMode": )" + nested(100000) + "}}",
         "/base/filterMode/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/"
         "0/0/0/"
         "0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: arrays and objects nest deeper than 64 levels"},
        {"image beyond memory", hugeImage(200),
         "/camera/resolution: the image needs about 1718.0 GB (200 layers of 16384 x 16384 RGBA floats, held "
         "twice while written), more than the "},
        {"connection cycle", scene(R"({"color": {"connect": "engine"}})", goodObject),
         "/shaders/1/parameters: the connections of \"engine\" run in a cycle"},
        {"state shader as a material's shader",
         R"({"camera": {"resolution": [2, 2]}, "shaders": [{"name": "misused", "shader": "keloFrameBufferState"}],
             "materials": [{"name": "m", "shader": "misused"}]})",
         "/shaders/0: the shader instance \"misused\" (keloFrameBufferState) failed as it was created: "
         "error: "
         "keloFrameBufferState(): Not invoked as state shader. Could be a version mismatch. Re-export the "
         ".mi"},
        {"integer beyond 32 bits",
         R"({"camera": {"resolution": [2, 2]},
             "shaders": [{"name": "w", "shader": "keloVornWriteToColorBuffer", "parameters": {"bufferIndex": 4294967296}}]})",
         "/shaders/0/parameters/bufferIndex: the integer 4294967296 is outside [-2147483648, 2147483647]"},
        {"boolean beyond 32 bits",
         R"({"camera": {"resolution": [2, 2]},
             "shaders": [{"name": "l", "shader": "foreignPointLight", "parameters": {"shadows": 4294967296}}]})",
         "/shaders/0/parameters/shadows: the boolean 4294967296 is outside [-2147483648, 2147483647]"},
        {"scalar beyond a float", scene(R"({"alpha": 1e300})", goodObject),
         "/shaders/1/parameters/alpha: the number 1e+300 is beyond the range of a float"},
        {"colour beyond a float", scene(R"({"color": [1, -1e39, 0]})", goodObject),
         "/shaders/1/parameters/color/1: the number -1e+39 is beyond the range of a float"},
        {"vector beyond a float",
         scene(goodEngine, R"({"name": "b", "sphere": {"center": [0, 1e300, 0], "radius": 1}})"),
         "/objects/0/sphere/center/1: the number 1e+300 is beyond the range of a float"},
        {"preview names collide",
         R"({"camera": {"resolution": [2, 2], "frameBuffers": [{"frameBuffer": "a.b", "passType": 0},
                                                                {"frameBuffer": "a_b", "passType": 1}]}})",
         "/camera/frameBuffers/1/frameBuffer: the frame buffer \"a_b\" would write the same files as the "
         "frame "
         "buffer \"a.b\" (\"a_b\" in their names)"},
        {"preview named as the contact sheet",
         R"({"camera": {"resolution": [2, 2], "nonMaterialPasses": ["contact"]}})",
         "/camera/nonMaterialPasses/0: the frame buffer \"contact\" would write the same files as the "
         "contact "
         "sheet (\"contact\" in their names)"},
        {"surface as lens",
         R"({"camera": {"resolution": [2, 2], "lens": "lambert"},
             "shaders": [{"name": "lambert", "shader": "keloVornLambert"}]})",
         "/camera/lens: the shader instance \"lambert\" (keloVornLambert, result struct) cannot be a lens "
         "shader, "
         "which takes a color result"},
        {"surface as state shader",
         R"({"options": {"stateShaders": ["lambert"]}, "camera": {"resolution": [2, 2]},
             "shaders": [{"name": "lambert", "shader": "keloVornLambert"}]})",
         "/options/stateShaders/0: the shader instance \"lambert\" (keloVornLambert, result struct) cannot "
         "be a "
         "state shader, which takes a color result"},
        {"mesh index",
         scene(goodEngine, R"({"name": "m", "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
                                                                  "triangles": [[0, 1, 3]]}})"),
         "/objects/0/mesh/triangles/0/2: the index 3 names no position (the mesh has 3)"},
        {"negative count", scene(goodEngine, R"({"name": "m", "mesh": {"positions": [[0, 0, 0]],
                                                                      "triangles": [[0, -1, 0]]}})"),
         "/objects/0/mesh/triangles/0/1: the integer -1 is outside [0, 2147483647]"},
        {"unknown material", scene(goodEngine, R"({"name": "b", "sphere": {"center": [0, 0, 0], "radius": 1},
                                                   "material": "gold"})"),
         "/objects/0/material: no material is named \"gold\""},
        {"misspelt key", scene(goodEngine, R"({"name": "b", "sphere": {"centre": [0, 0, 0], "radius": 1}})"),
         "/objects/0/sphere/centre: unknown key \"centre\""},
        {"texture file type",
         R"({"camera": {"resolution": [2, 2]}, "textures": [{"name": "t", "file": "bad.json"}]})",
         "/textures/0/file: the texture file \"bad.json\" cannot be read as an image: "},
        {"missing texture file",
         R"({"camera": {"resolution": [2, 2]}, "textures": [{"name": "t", "file": "absent.exr"}]})",
         "/textures/0/file: the texture file \"absent.exr\" does not exist"},
        {"layer channels of no frame buffer",
         R"({"camera": {"resolution": [2, 2], "layerChannels": {"depth": "Z"}}})",
         "/camera/layerChannels/depth: \"depth\" is no frame buffer of the camera's passes"},
        {"unknown layer channels",
         R"({"camera": {"resolution": [2, 2], "nonMaterialPasses": ["depth"], "layerChannels": {"depth": "D"}}})",
         "/camera/layerChannels/depth: the channels are \"RGBA\", \"XYZ\", \"Y\" or \"Z\", not \"D\""},
        {"layer channels of labels",
         R"({"camera": {"resolution": [2, 2], "nonMaterialPasses": ["id"], "labelFrameBuffers": ["id"],
                        "layerChannels": {"id": "Y"}}})",
         "/camera/layerChannels/id: \"id\" is a label frame buffer, whose layer is its one label channel"},
        {"unknown texture",
         R"({"camera": {"resolution": [2, 2]},
             "shaders": [{"name": "p", "shader": "keloVornImagePlane", "parameters": {"texture": "grid"}}]})",
         "/shaders/0/parameters/texture: no texture is named \"grid\""},
    };
    for (const BadScene& bad : cases) {
        ScratchDirectory scratch;
        const std::string file = scratch.write("bad.json", bad.text);
        if (bad.prepare) {
            bad.prepare(scratch);
        }
        const auto run = runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "'");
        EXPECT_EQ(run.exitCode, 2) << bad.what << ": " << run.err;
        const std::string line = "error: " + file + ": " + bad.message;
        EXPECT_EQ(run.err.substr(0, line.size()), line) << bad.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << bad.what << ": " << run.err;
        EXPECT_EQ(run.err.back(), '\n') << bad.what;
        EXPECT_EQ(run.out, "") << bad.what << ": a clean host says nothing";
        EXPECT_FALSE(std::filesystem::exists(scratch.file("out"))) << bad.what;
    }
}

// A light whose shader is a material that samples lights calls itself without
// end; the host cuts the chain off and the render fails instead of the stack.
TEST(RenderBadInput, AShaderChainThatCallsItselfIsCutOff) {
    std::string text = scene(goodEngine, goodObject);
    text.replace(text.rfind('}'), 1, R"(, "lights": [{"name": "loop", "shader": "white"}]})");
    ScratchDirectory scratch;
    const auto run =
        runVornrender(scratch, "'" + scratch.write("loop.json", text) + "' -o '" + scratch.file("out") + "'");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("shader calls nest deeper than 256 at foreignDiffuse"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("error: the render reported "), std::string::npos) << run.err;
}

// A file that cannot be written is found before the render, and nothing else is written.
TEST(RenderBadInput, AnUnwritableOutputIsRefusedBeforeRendering) {
    ScratchDirectory scratch;
    const std::string file = scratch.write("good.json", scene(goodEngine, goodObject));
    std::filesystem::create_directories(scratch.file("out/good.rgba.png"));
    const auto run = runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "'");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "error: cannot write " + scratch.file("out/good.rgba.png") +
                           ": something other than a file has that name\n");
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.file("out"))) {
        EXPECT_EQ(entry.path().filename(), "good.rgba.png");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

} // namespace
