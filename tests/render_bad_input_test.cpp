// Bad scene files: each gives one message naming the file, the JSON path and
// what is wrong, exit code 2, and no output directory.
#include "render_run.h"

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
const std::string goodObject =
    R"({"name": "ball", "sphere": {"center": [0, 0, -3], "radius": 1}, "material": "white"})";

struct BadScene {
    const char* what;
    std::string text;
    std::string message; // after "vornrender: FILE: "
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
         "/objects/0/mesh/file: cannot open the mesh file \"absent.json\""},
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
    };
    for (const BadScene& bad : cases) {
        ScratchDirectory scratch;
        const std::string file = scratch.write("bad.json", bad.text);
        const auto run = runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "'");
        EXPECT_EQ(run.exitCode, 2) << bad.what << ": " << run.err;
        EXPECT_EQ(run.err, "vornrender: " + file + ": " + bad.message + "\n") << bad.what;
        EXPECT_FALSE(std::filesystem::exists(scratch.file("out"))) << bad.what;
    }
}

} // namespace
