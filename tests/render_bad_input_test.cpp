// Bad scene files: each gives one message naming the file, the JSON path and
// what is wrong, exit code 2, and no output directory.
#include "render_run.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// A valid scene with two places to vary: the engine's parameters and the object.
std::string scene(const std::string& engineParameters, const std::string& object) {
    // The engine is the second shader and the object the first of its list, which is why the
    // expected paths begin with /shaders/1 and /objects/0. Shader instances and materials are
    // named apart: the material "white" uses the instance "engine", while the instance "white" is
    // the diffuse shader connected to it. Both arguments go in as raw JSON text, so a fault in
    // them reaches the reader unchanged.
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

// The valid parameters, for cases whose fault lies elsewhere. The connection leads to the instance
// "white" of scene().
const std::string goodEngine = R"({"color": {"connect": "white"}, "alpha": 1})";
// A JSON value nested `depth` arrays deep.
std::string nested(size_t depth) {
    // nested(2) is [[1]]. With a depth of 100,000 a reader that calls itself for each level would
    // use up its stack, so the limit has to act first.
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

// A scene of the largest resolution whose image has `layers` layers.
std::string hugeImage(int layers) {
    // Names the extra passes "1", "2" and so on up to layers - 1, since the image has one layer
    // without being asked: hugeImage(3) lists "1" and "2". The short text asks for a huge image,
    // so the size must be worked out before anything is allocated.
    std::string names;
    for (int k = 1; k < layers; ++k) {
        names += (k > 1 ? ", \"" : "\"") + std::to_string(k) + "\"";
    }
    return R"({"camera": {"resolution": [16384, 16384], "nonMaterialPasses": [)" + names + "]}}";
}

void makeDirectory(const ScratchDirectory& scratch, const std::string& name) {
    // The name may already be taken, as bad.json is when the scene itself is to be a directory.
    // Removing a name that does not exist is no error.
    std::filesystem::remove(scratch.file(name));
    std::filesystem::create_directory(scratch.file(name));
}

// Uses the material "white", so it is valid only within scene() or another text that declares that
// material.
const std::string goodObject =
    R"({"name": "ball", "sphere": {"center": [0, 0, -3], "radius": 1}, "material": "white"})";

// A box of fog rendered by the volume engine: the primitive's parameters, the
// material's shader and volume, and more of the scene after the volumes.
std::string volumeScene(const std::string& box, const std::string& material, const std::string& more = "") {
    // The material argument names a shader instance and serves as both the surface and the volume
    // shader of fogMaterial. A wrong one is expected to be reported for the shader, at
    // /materials/0/shader. The last argument must start with a comma when given, as it follows the
    // volumes list directly.
    return R"({"camera": {"resolution": [2, 2], "volume": "fogEngine"},
  "shaders": [{"name": "box", "shader": "foreignVolumeBox", "parameters": )" +
           box + R"(},
              {"name": "fog", "shader": "foreignFog", "parameters": {"density": 1}},
              {"name": "fogEngine", "shader": "keloVornVolumeEngine", "parameters": {"primitiveInstances": ["fogBox"]}}],
  "materials": [{"name": "fogMaterial", "shader": ")" +
           material + R"(", "volume": ")" + material + R"("}],
  "volumes": [{"name": "fogBox", "primitive": "box", "material": "fogMaterial"}])" +
           more + "}";
}

// Mode 0 marches through the box in steps and wants a material with a struct result. The case with
// mode 1 integrates in one call and wants a sample stack, so the same "fog" is right here and
// wrong there.
const std::string marchedBox =
    R"({"integrationMode": 0, "steps": 4, "corner": [-1, -1, -1], "opposite": [1, 1, 1]})";

// `length` instances, each connected to the one before.
std::string connectionChain(int length) {
    // connectionChain(3) declares s0, then s1 connected to s0 and s2 to s1. Evaluating instance k
    // therefore runs k + 1 deep, so with a limit of 64 the first one to be refused is s64 with its
    // 65, however long the chain goes on.
    std::string shaders = R"({"name": "s0", "shader": "foreignDiffuse"})";
    for (int k = 1; k < length; ++k) {
        shaders += R"(, {"name": "s)" + std::to_string(k) + R"(", "shader": "keloVornHsvToRgb",
                   "parameters": {"input": {"connect": "s)" +
                   std::to_string(k - 1) + R"("}}})";
    }
    return R"({"camera": {"resolution": [2, 2]}, "shaders": [)" + shaders + "]}";
}

// A texture, mesh or scene file that is something other than a file.
void makeLink(const ScratchDirectory& scratch, const std::string& name, const std::string& target) {
    // Takes away what is there first, since a link cannot be created over an existing name. The
    // target is stored as text and not looked up, so a link can name itself: "t.png" pointing to
    // "t.png" is the shortest loop.
    std::filesystem::remove(scratch.file(name));
    std::filesystem::create_symlink(target, scratch.file(name));
}

void makeFifo(const ScratchDirectory& scratch, const std::string& name) {
    // mkfifo fails if the name exists, hence the removal. Opening a pipe for reading normally
    // waits until someone writes to it, so a host that did not look at the kind of file first
    // would hang here instead of reporting.
    std::filesystem::remove(scratch.file(name));
    ASSERT_EQ(mkfifo(scratch.file(name).c_str(), 0644), 0);
}

// `count` grids of the finest division.
std::string gridsScene(int count) {
    // Each grid has 1024 x 1024 quads, over two million triangles, yet takes only one short line
    // of the scene. The memory must be reckoned from the divisions, as building even a part of
    // 100,000 such grids would take far too long.
    std::string objects;
    for (int k = 0; k < count; ++k) {
        objects += std::string(k > 0 ? ", " : "") + R"({"name": "g)" + std::to_string(k) +
                   R"(", "grid": {"size": [1, 1], "divisions": [1024, 1024]}})";
    }
    return R"({"camera": {"resolution": [2, 2]}, "objects": [)" + objects + "]}";
}

// `count` objects that all name the mesh file m.json, moving when `moving`.
std::string meshFileScene(int count, bool moving = false) {
    // Motion needs two things in the scene, a motionTransform on the object and the motion option,
    // and both are added together. The two endings differ in their braces: the moving one closes
    // the transform and then the object, the other only the object.
    std::string objects;
    for (int k = 0; k < count; ++k) {
        objects += std::string(k > 0 ? ", " : "") + R"({"name": "m)" + std::to_string(k) +
                   R"(", "mesh": {"file": "m.json"})" +
                   (moving ? R"(, "motionTransform": {"translate": [0, 0, 1]}})" : "}");
    }
    return std::string(R"({"camera": {"resolution": [2, 2]}, )") +
           (moving ? R"("options": {"motion": true}, )" : "") + R"("objects": [)" + objects + "]}";
}

// A mesh file of a side x side grid of quads, two triangles each.
std::string gridMeshFile(int side) {
    // Writes (side + 1) x (side + 1) positions row by row, so the vertex in column i of row k has
    // the index k x (side + 1) + i. A side of 224 gives 225 x 225 = 50,625 positions and 224 x 224
    // x 2 = 100,352 triangles.
    std::string positions;
    std::string triangles;
    for (int k = 0; k <= side; ++k) {
        for (int i = 0; i <= side; ++i) {
            // The sum k + i is 0 only for the very first vertex, so each later one gets a comma in
            // front. The first quad starts at that same vertex, so the triangles can use the same
            // test.
            positions +=
                std::string(k + i > 0 ? "," : "") + "[" + std::to_string(i) + ",0," + std::to_string(k) + "]";
            // The last vertex of a row and the whole last row start no quad, as there is nothing
            // beyond them to connect to.
            if (i < side && k < side) {
                // The corner a has a + 1 beside it and b in the next row. With side 1 these are a
                // = 0 and b = 2, giving the triangles [0, 2, 1] and [1, 2, 3], both wound the same
                // way.
                const int a = k * (side + 1) + i;
                const int b = a + side + 1;
                triangles += std::string(k + i > 0 ? "," : "") + "[" + std::to_string(a) + "," +
                             std::to_string(b) + "," + std::to_string(a + 1) + "],[" + std::to_string(a + 1) +
                             "," + std::to_string(b) + "," + std::to_string(b + 1) + "]";
            }
        }
    }
    return R"({"positions": [)" + positions + R"(], "triangles": [)" + triangles + "]}";
}

// A case of a mesh file m.json with this content.
std::function<void(const ScratchDirectory&)> meshFile(const std::string& content) {
    // The content is captured by value because the function runs inside the test, long after the
    // string passed in here is gone.
    return [content](const ScratchDirectory& scratch) { scratch.write("m.json", content); };
}

// The scene is valid apart from the file, which each case puts at t.png as something that is not a
// readable image file.
const std::string textureScene =
    R"({"camera": {"resolution": [2, 2]}, "textures": [{"name": "t", "file": "t.png"}]})";

// One faulty scene and what the program must say about it. The text is written to bad.json first
// and prepare runs afterwards, so it can add files beside the scene or put something else in its
// place.
struct BadScene {
    const char* what;
    std::string text;
    // Only the start is compared, so a message can be cut off before a part that depends on the
    // machine or a library, such as the memory available or the reason an image reader gives.
    std::string message; // the start of what follows "error: FILE: " on the one line
    // Left empty where the scene text is all the case needs; the test then skips it.
    std::function<void(const ScratchDirectory&)> prepare = {};
};

// A failing case is named by its description.
void PrintTo(const BadScene& bad, std::ostream* os) {
    *os << bad.what;
}

// Every case is a test of its own, so that the cases run in parallel.
std::vector<BadScene> badScenes() {
    // Numbers in the messages can be worked out. A layer of 16384 x 16384 pixels of 16 bytes takes
    // 4.295 GB, so 200 layers held twice take 1718.0 GB. For an index into 3 positions, 0 to 2 are
    // valid and 3 is the first refused. The names "a.b" and "a_b" collide because a dot becomes an
    // underscore in file names. The control characters reach the reader as JSON escapes and must
    // come back as visible \x1b text, never as the raw bytes a terminal would obey.
    return {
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
         "/materials/0/shader: the shader instance \"misused\" (keloFrameBufferState) works only as a state "
         "shader, not as a material's shader"},
        {"state shader in a second role",
         R"({"options": {"stateShaders": ["fbs"]}, "camera": {"resolution": [2, 2], "environment": "fbs"},
             "shaders": [{"name": "fbs", "shader": "keloFrameBufferState"}]})",
         "/camera/environment: the shader instance \"fbs\" is a state shader and cannot also be an "
         "environment "
         "shader"},
        {"frame-buffer lens as the camera's volume",
         R"({"camera": {"resolution": [2, 2], "volume": "lens"},
             "shaders": [{"name": "lens", "shader": "keloFrameBufferLens"}]})",
         "/camera/volume: the shader instance \"lens\" (keloFrameBufferLens) works only as a lens shader, "
         "not as "
         "a volume shader"},
        {"marched step in a colour role", R"({"camera": {"resolution": [2, 2], "volume": "fog"},
             "shaders": [{"name": "fog", "shader": "foreignFog"}]})",
         "/camera/volume: the shader instance \"fog\" (foreignFog, result struct) cannot be a volume shader, "
         "which takes a color result"},
        {"sample pusher as a material", R"({"camera": {"resolution": [2, 2]},
             "shaders": [{"name": "layers", "shader": "foreignFogLayers"}],
             "materials": [{"name": "m", "shader": "layers"}]})",
         "/materials/0/shader: the shader instance \"layers\" (foreignFogLayers, result struct) cannot be a "
         "material's shader, which takes a color result"},
        {"volume mode against its material",
         volumeScene(R"({"integrationMode": 1, "corner": [-1, -1, -1], "opposite": [1, 1, 1]})", "fog"),
         "/materials/0/shader: the shader instance \"fog\" (foreignFog, result struct) cannot be the "
         "material "
         "of a volume primitive integrated in one call, which takes a sample stack result"},
        {"volume engine as its own primitive's material", volumeScene(marchedBox, "fogEngine"),
         "/materials/0/shader: the shader instance \"fogEngine\" (keloVornVolumeEngine, result color) cannot "
         "be the material of a marched volume primitive, which takes a struct { color color; color glow; "
         "color "
         "matte; color transparency } result"},
        {"volume beyond traceable coordinates",
         volumeScene(R"({"corner": [-3e38, -1, -1], "opposite": [1, 1, 1]})", "fog"),
         "/volumes/0: the volume reaches 3e+38 from the world's origin, beyond the 1e+15 that rays can be "
         "traced to"},
        {"volume and image source of one name",
         volumeScene(
             marchedBox, "fog",
             R"(, "imageSources": [{"name": "fogBox", "corners": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
                            "uvs": [[0, 0], [1, 0], [1, 1], [0, 1]], "material": "fogMaterial"}])"),
         "/imageSources/0/name: the name \"fogBox\" is also a volume's; volumes and image sources share "
         "their "
         "names"},
        {"connection chain beyond evaluation", connectionChain(50000),
         "/shaders/64/parameters: the connections of \"s64\" run 65 instances deep, more than the 64 the "
         "renderer evaluates one within another"},
        {"control characters in a name",
         scene(goodEngine, R"({"name": "b", "sphere": {"center": [0, 0, 0], "radius": 1},
                                                   "material": "\u001b[2J\u001b[H"})"),
         "/objects/0/material: no material is named \"\\x1b[2J\\x1b[H\""},
        {"geometry beyond memory", gridsScene(100000),
         "/objects: the objects' geometry needs about 26876.3 GB (their vertices and triangles as the scene, "
         "the "
         "renderer and the tracer hold them), more than the "},
        // 100,000 moving objects naming one mesh file of 100,352 triangles: the
        // file is read once, and every object's moving copy of the mesh is counted.
        {"mesh file beyond memory", meshFileScene(100000, true),
         "/objects: the objects' geometry needs about 1292.1 GB (their vertices and triangles as the scene, "
         "the renderer and the tracer hold them), more than the ",
         meshFile(gridMeshFile(224))},
        {"mesh file index past its positions", meshFileScene(1),
         "/objects/0/mesh/file: in the mesh file \"m.json\" at /triangles/1/2: the index 3 names no position "
         "(the mesh has 3)",
         meshFile(
             R"({"triangles": [[0, 1, 2], [0, 1, 3]], "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]]})")},
        {"mesh file with an unknown key", meshFileScene(1),
         "/objects/0/mesh/file: in the mesh file \"m.json\" at /colours: unknown key \"colours\"",
         meshFile(R"({"positions": [], "colours": []})")},
        {"mesh file with a short vector", meshFileScene(1),
         "/objects/0/mesh/file: in the mesh file \"m.json\" at /normals/1: expected a vector [x, y, z]",
         meshFile(R"({"normals": [[0, 1, 0], [0, 1]]})")},
        {"mesh file with a float index", meshFileScene(1),
         "/objects/0/mesh/file: in the mesh file \"m.json\" at /triangles/0/1: expected an integer",
         meshFile(R"({"triangles": [[0, 1.5, 2]]})")},
        {"mesh file number beyond a float", meshFileScene(1),
         "/objects/0/mesh/file: in the mesh file \"m.json\" at /positions/0/1: the number 1e+39 is beyond "
         "the "
         "range of a float",
         meshFile(R"({"positions": [[0, 1e39, 0]]})")},
        {"mesh file without triangles", meshFileScene(1),
         "/objects/0/mesh/file: in the mesh file \"m.json\" at /: the key \"triangles\" is missing",
         meshFile(R"({"positions": [[0, 0, 0]]})")},
        {"mesh file cut short", meshFileScene(1),
         "/objects/0/mesh/file: the mesh file \"m.json\" is not valid JSON: at line 1, column 16: ",
         meshFile(R"({"positions": [)")},
        {"mesh file that is an array", meshFileScene(1),
         "/objects/0/mesh/file: in the mesh file \"m.json\" at /: expected an object", meshFile("[1, 2]")},
        {"texture is a loop of links", textureScene,
         "/textures/0/file: cannot open the texture file \"t.png\" "
         "(too many levels of symbolic links)",
         [](const ScratchDirectory& scratch) { makeLink(scratch, "t.png", "t.png"); }},
        {"texture is a pipe", textureScene,
         "/textures/0/file: cannot open the texture file \"t.png\" (it is a named pipe, not a file)",
         [](const ScratchDirectory& scratch) { makeFifo(scratch, "t.png"); }},
        {"texture is a directory", textureScene,
         "/textures/0/file: cannot open the texture file \"t.png\" (it is a directory)",
         [](const ScratchDirectory& scratch) { makeDirectory(scratch, "t.png"); }},
        {"mesh is a device", scene(goodEngine, R"({"name": "m", "mesh": {"file": "null.json"}})"),
         "/objects/0/mesh/file: cannot open the mesh file \"null.json\" (it is a device, not a file)",
         [](const ScratchDirectory& scratch) { makeLink(scratch, "null.json", "/dev/null"); }},
        {"mesh file is empty", scene(goodEngine, R"({"name": "m", "mesh": {"file": "empty.json"}})"),
         "/objects/0/mesh/file: cannot open the mesh file \"empty.json\" (it is empty)",
         [](const ScratchDirectory& scratch) { scratch.write("empty.json", ""); }},
        {"scene is a loop of links", "", "cannot open the scene file (too many levels of symbolic links)",
         [](const ScratchDirectory& scratch) { makeLink(scratch, "bad.json", "bad.json"); }},
        {"scene is a pipe", "", "cannot open the scene file (it is a named pipe, not a file)",
         [](const ScratchDirectory& scratch) { makeFifo(scratch, "bad.json"); }},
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
}

// A test name from the case's description: its letters and digits, words joined in camel case.
std::string caseName(const testing::TestParamInfo<BadScene>& info) {
    // GoogleTest accepts only letters, digits and underscores in these names and needs each to be
    // unique. The index at the end keeps two descriptions apart that differ only in punctuation.
    // The first case, "not JSON", becomes NotJSON_0.
    std::string name;
    bool wordStart = true;
    for (const char c : std::string(info.param.what)) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            wordStart = true;
            continue;
        }
        // Only the first letter of a word is changed; the rest keeps its case, so JSON stays in
        // capitals.
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    return name + "_" + std::to_string(info.index);
}

// Needs no state of its own, because each test makes its own scratch directory and can run beside
// the others.
class RenderBadScene : public testing::TestWithParam<BadScene> {};

// Runs the program as a separate process and judges it from outside, by its exit code, its two
// output streams and the files it leaves.
TEST_P(RenderBadScene, EachFaultGivesOneMessageAndNothingIsWritten) {
    const BadScene& bad = GetParam();
    ScratchDirectory scratch;
    const std::string file = scratch.write("bad.json", bad.text);
    if (bad.prepare) {
        // Must come after the scene is written: the cases that replace bad.json by a directory,
        // link or pipe would otherwise be overwritten or written through.
        bad.prepare(scratch);
    }
    // The arguments go through a shell, so the paths are put in single quotes.
    const auto run = runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "'");
    // Code 2 stands for a fault in the scene file. Faults that appear only after it is loaded give
    // 1, as the tests further down expect.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    const std::string line = "error: " + file + ": " + bad.message;
    EXPECT_EQ(run.err.substr(0, line.size()), line);
    // Exactly one line break, which the next check finds at the very end, means the message is a
    // single line. A name with a raw line break in it, or a second error that follows from the
    // first, would fail here.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_EQ(run.out, "") << "a clean host says nothing";
    // The output directory must not even be created, so the fault has to be found before any
    // output is prepared.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("out")));
}

// Each case shows up under its own name, as in
// EveryFault/RenderBadScene.EachFaultGivesOneMessageAndNothingIsWritten/NotJSON_0, which can be
// used as a filter to run it alone.
INSTANTIATE_TEST_SUITE_P(EveryFault, RenderBadScene, testing::ValuesIn(badScenes()), caseName);

// A light whose shader is a material that samples lights calls itself without
// end; the host cuts the chain off and the render fails instead of the stack.
// The render stops at its first error (each thread reports at most one) and
// writes nothing, unless asked to keep what it rendered.
TEST(RenderBadInput, AShaderChainThatCallsItselfIsCutOffAndNothingIsWritten) {
    std::string text = scene(goodEngine, goodObject);
    // The last brace closes the whole scene, so it is replaced by the list of lights and a new
    // closing brace. The light uses the instance "white", the diffuse shader of the surface:
    // shading the surface asks the light, and the light asks the same shader again.
    text.replace(text.rfind('}'), 1, R"(, "lights": [{"name": "loop", "shader": "white"}]})");
    // The 6 is the length of "[2, 2]". The larger image has 4096 pixels instead of 4, so a render
    // that did not stop at its first error would print far more lines than allowed below.
    text.replace(text.find("[2, 2]"), 6, "[64, 64]");
    ScratchDirectory scratch;
    const std::string arguments =
        "'" + scratch.write("loop.json", text) + "' -o '" + scratch.file("out") + "' --threads 2";
    const auto run = runVornrender(scratch, arguments);
    // The scene file itself is valid and the chain shows only while rendering, so the code is 1
    // and not 2.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(
        run.err.find("shader calls nest deeper than 256 at foreignDiffuse (the shader instance \"white\" of "
                     "/shaders/0): a shader chain calls itself"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("error: the render reported "), std::string::npos) << run.err;
    // Two threads may each report the fault once, and the two closing messages make four lines.
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 4) << run.err;
    EXPECT_NE(run.err.find("error: nothing was written"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.file("out")));

    // The first run left no output directory, so the image found afterwards comes from this one.
    // Keeping what was rendered does not turn the failure into a success: the exit code is still
    // 1.
    const auto kept = runVornrender(scratch, arguments + " --keep-partial");
    EXPECT_EQ(kept.exitCode, 1) << kept.err;
    EXPECT_TRUE(std::filesystem::exists(scratch.file("out/loop.exr"))) << kept.err;
}

// Faults found only once the scene is loaded: exit 1, one message naming the
// cause, and no output directory.
TEST(RenderBadInput, FaultsOfTheLibrariesAndTheOutputAreToldAndNothingIsWritten) {
    // Each case starts from a copy of the real library and changes one thing: the library file
    // itself, the role it is given, or the scene.
    const struct {
        const char* what;
        std::string arguments; // after the scene and -o; LIB and STANDINS are copies in the scratch directory
        std::string scene;
        // The start of the one line expected. LIB in it is replaced by the path of the copy, just
        // as in the arguments.
        std::string message;
    } cases[] = {
        {"truncated library", "--library LIB", scene(goodEngine, goodObject),
         "error: cannot load shader library LIB is truncated or damaged: its "},
        {"library as the stand-ins", "--standins LIB", scene(goodEngine, goodObject),
         "error: the stand-ins library LIB does not export vornBaseState, the base library's state "
         "shader: --standins names another library"},
        {"frame buffer name beyond a file name", "",
         R"({"camera": {"resolution": [2, 2], "nonMaterialPasses": [")" + std::string(300, 'n') + R"("]}})",
         "error: cannot write \"bad." + std::string(300, 'n') + ".png\" into "},
    };
    for (const auto& bad : cases) {
        ScratchDirectory scratch;
        // A copy with its declaration file beside it, so that only the fault of the case is in it.
        const std::filesystem::path library = VORN_LIBRARY_PATH;
        // The copy can be cut short without harming the built library, which other tests use at
        // the same time.
        std::filesystem::copy_file(library, scratch.file("libcopy.so"));
        std::filesystem::copy_file(library.parent_path() / "VornShaders.decl", scratch.file("copy.decl"));
        if (bad.what == std::string("truncated library")) {
            // Half of the file still begins like a library but lacks what its header refers to.
            // The host has to notice this itself, since loading such a file can crash the process
            // rather than return an error.
            std::filesystem::resize_file(scratch.file("libcopy.so"),
                                         std::filesystem::file_size(scratch.file("libcopy.so")) / 2);
        }
        std::string arguments = bad.arguments;
        // The path is known only once the scratch directory exists, so the table holds a
        // placeholder. It occurs at most once in the arguments, so one replacement is enough.
        const size_t lib = arguments.find("LIB");
        if (lib != std::string::npos) {
            arguments.replace(lib, 3, scratch.file("libcopy.so"));
        }
        // The scene's name gives the output files theirs. For the long frame buffer name that
        // makes "bad." + 300 letters + ".png", 308 characters, where common file systems allow
        // 255.
        const std::string file = scratch.write("bad.json", bad.scene);
        const auto run =
            runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "' " + arguments);
        std::string message = bad.message;
        // The message about the file name has no placeholder and is compared as it stands.
        if (message.find("LIB") != std::string::npos) {
            message.replace(message.find("LIB"), 3, scratch.file("libcopy.so"));
        }
        EXPECT_EQ(run.exitCode, 1) << bad.what << ": " << run.err;
        EXPECT_EQ(run.err.substr(0, message.size()), message) << bad.what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << bad.what << ": " << run.err;
        // Holds for the file name too: that it is too long must come out before the directory is
        // made.
        EXPECT_FALSE(std::filesystem::exists(scratch.file("out"))) << bad.what;
    }
}

// Temporaries are hidden and unique to the process; those of a render that
// was killed go at the next render of the scene, those of a running render
// stay, and a preview an earlier render left is named.
TEST(RenderBadInput, TemporariesOfEndedRendersAreRemovedAndEarlierPreviewsNamed) {
    ScratchDirectory scratch;
    const std::string file = scratch.write("good.json", scene(goodEngine, goodObject));
    // The directory has to exist already, because the leftovers below are placed in it before the
    // render starts.
    std::filesystem::create_directories(scratch.file("out"));
    // A temporary carries the scene's name, the kind of file and the process id. The number
    // 999999999 lies above the highest id Linux gives out, so no running process can own it and
    // the file counts as abandoned.
    const std::string ended = scratch.write("out/.good.exr.999999999.a1b2c3", "stale");
    // Uses this test's own process id, which is sure to be alive while the program runs, so the
    // file looks like that of a render still at work.
    const std::string running =
        scratch.write("out/.good.exr." + std::to_string(getpid()) + ".a1b2c3", "live");
    // Named like a preview of this scene, but for a frame buffer "gone" that the scene does not
    // have, so the render does not overwrite it.
    const std::string earlier = scratch.write("out/good.gone.png", "old");
    // The process is just as dead as that of the first file, but the scene is a different one, and
    // a render clears up only after its own scene.
    const std::string other = scratch.write("out/.other.exr.999999999.a1b2c3", "another scene's");
    const auto run = runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_NE(run.err.find("warning: " + earlier + " is left from an earlier render of this scene"),
              std::string::npos)
        << run.err;
    size_t hidden = 0;
    // The two hidden files left are the running render's and the other scene's. A third would be a
    // temporary that this render forgot to rename or remove.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.file("out"))) {
        hidden += entry.path().filename().string()[0] == '.' ? 1 : 0;
    }
    EXPECT_EQ(hidden, 2u);
}

// Two renders of one scene into one directory at once: each writes its own
// temporaries and renames them under the directory's lock, so both succeed
// and the files are one whole set.
TEST(RenderBadInput, TwoRendersOfOneSceneAtOnceLeaveOneWholeSet) {
    ScratchDirectory scratch;
    const std::string file = scratch.write("good.json", scene(goodEngine, goodObject));
    // The output is thrown away because only the exit codes and the files count here, and the
    // lines of two programs could mix.
    const std::string command = std::string("'") + VORNRENDER_PATH + "' '" + file + "' -o '" +
                                scratch.file("out") + "' --threads 2 > /dev/null 2>&1";
    // The first render goes to the background while the second runs in the foreground. If the
    // first fails, wait returns its code and the shell ends with it; otherwise the shell ends with
    // the code of the second. So the whole is 0 only if both succeed.
    const int status = std::system(
        (command + " & first=$!; " + command + "; second=$?; wait $first && exit $second").c_str());
    // std::system returns a wait status and not the exit code, so it has to be taken apart. A
    // shell ended by a signal counts as a failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.file("out"))) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    // The list must match in full: a temporary left by either render would appear as an extra
    // name.
    EXPECT_EQ(names, (std::vector<std::string>{"good.contact.png", "good.exr", "good.rgba.png"}));
}

// A file that cannot be written is found before the render, and nothing else is written.
TEST(RenderBadInput, AnUnwritableOutputIsRefusedBeforeRendering) {
    ScratchDirectory scratch;
    const std::string file = scratch.write("good.json", scene(goodEngine, goodObject));
    // Puts a directory where the preview should go, which a file cannot be renamed over. It
    // creates the output directory along the way, so this test counts what is inside it instead of
    // checking that it is absent.
    std::filesystem::create_directories(scratch.file("out/good.rgba.png"));
    const auto run = runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "'");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Compares the whole output and not only its start, so no further message may follow.
    EXPECT_EQ(run.err, "error: cannot write " + scratch.file("out/good.rgba.png") +
                           ": something other than a file has that name\n");
    size_t entries = 0;
    // The directory placed there must be the only entry. An image or a temporary beside it would
    // mean that writing had begun before all the names were checked.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.file("out"))) {
        EXPECT_EQ(entry.path().filename(), "good.rgba.png");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

} // namespace
