// The declaration file a shader library ships: read when the library is loaded,
// refused when it is missing or disagrees with the library's exports, and the
// only source of the names a scene sets parameters by.
#include "host_test.h"
#include "recording_shaders.h"
#include "scene_loader.h"
#include "scratch_directory.h"

#include <filesystem>

namespace {

using vorn::host::ShaderLibrary;
using vorn::test::ScratchDirectory;

// The recording shaders' declarations as their own file gives them.
const char* const recordingDeclarations = R"(
shader recordingShader color
    color color @0
    boolean answer @16
end @20
shader recordingShadow color
    color color @0
    boolean answer @16
end @20
shader recordingStateShader color
end
shader wrongVersion color
end
)";

// A copy of the recording shaders as libNAME.so in the scratch directory,
// with NAME.decl holding `declarations` unless that is null.
std::string copyOfRecordingShaders(const ScratchDirectory& scratch, const std::string& name,
                                   const char* declarations) {
    const std::string library = scratch.file("lib" + name + ".so");
    std::filesystem::copy_file(VORN_RECORDING_SHADERS_PATH, library);
    if (declarations != nullptr) {
        scratch.write(name + ".decl", declarations);
    }
    return library;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

TEST(LibraryDeclarations, ALibraryWhoseFileIsMissingOrDisagreesWithItsExportsIsRefused) {
    const std::string declared = recordingDeclarations;
    const struct {
        const char* name;
        std::string declarations;
        bool hasFile;
        std::vector<std::string> named; // in the message, beside the library
    } cases[] = {
        {"missing", "", false, {"missing.decl"}},
        {"extra", declared + "shader ghostShader color\nend\n", true, {"ghostShader", "extra.decl"}},
        {"short",
         replaced(declared, "shader recordingStateShader color\nend\n", ""),
         true,
         {"recordingStateShader", "short.decl"}},
        {"unreadable", declared + "shader broken color\n", true, {"unreadable.decl:14", "broken"}},
        {"misplaced",
         replaced(declared, "boolean answer @16", "boolean answer @20"),
         true,
         {"misplaced.decl:4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string library =
            copyOfRecordingShaders(scratch, c.name, c.hasFile ? c.declarations.c_str() : nullptr);
        std::string error;
        EXPECT_EQ(ShaderLibrary::open(library, error), nullptr);
        EXPECT_NE(error.find(library), std::string::npos) << error;
        for (const std::string& named : c.named) {
            EXPECT_NE(error.find(named), std::string::npos) << error;
        }
    }
    ScratchDirectory scratch;
    std::string error;
    EXPECT_NE(ShaderLibrary::open(copyOfRecordingShaders(scratch, "agreeing", recordingDeclarations), error),
              nullptr)
        << error;
}

// A library whose file gives the colour another name and a default: a scene
// names the parameter as the file does, and what it leaves out is the default.
class SceneParametersByNameTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        const std::string renamed =
            replaced(recordingDeclarations, "color color @0", "color tint @0 = 0.25 0.5 0.75 1");
        std::string error;
        library_ = ShaderLibrary::open(copyOfRecordingShaders(scratch_, "renamed", renamed.c_str()), error);
        ASSERT_NE(library_, nullptr) << error;
        standIns_ = ShaderLibrary::open(vorn::test::standInsPath, error);
        ASSERT_NE(standIns_, nullptr) << error;
        host().lifeCycle().addLibrary(standIns_.get());
        host().lifeCycle().addLibrary(library_.get());
    }

    // The parameter block of the one object's material shader, after loading the scene.
    RecordingParameters loadedBlock(const std::string& values) {
        const std::string file = scratch_.write("scene.json", R"({
  "camera": {"resolution": [2, 2]},
  "shaders": [{"name": "recorder", "shader": "recordingShader", "parameters": )" +
                                                                  values + R"(}],
  "materials": [{"name": "recorded", "shader": "recorder"}],
  "objects": [{"name": "ball", "sphere": {"center": [0, 0, -3], "radius": 1}, "material": "recorded"}]
})");
        std::string error;
        EXPECT_TRUE(vorn::scene::loadScene(file, {}, host(), scene_, error)) << error;
        if (!scene_.traced) {
            return {};
        }
        const miTag material = scene_.traced->object(0).material;
        return parameters<RecordingParameters>(item<miMaterial>(material).shader);
    }

    ScratchDirectory scratch_;
    std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<ShaderLibrary> standIns_;
    vorn::scene::ExportedScene scene_;
};

TEST_F(SceneParametersByNameTest, TheLoadedFileGivesTheNamesAndTheDefaults) {
    const RecordingParameters given = loadedBlock(R"({"tint": [1, 0, 0, 1], "answer": true})");
    EXPECT_EQ(given.color.r, 1.0f);
    EXPECT_EQ(given.color.g, 0.0f);
    EXPECT_EQ(given.answer, miTRUE);
    const RecordingParameters defaulted = loadedBlock(R"({"answer": true})");
    EXPECT_EQ(defaulted.color.r, 0.25f);
    EXPECT_EQ(defaulted.color.b, 0.75f);
    std::string error;
    const std::string file = scratch_.write("named.json", R"({"camera": {"resolution": [2, 2]},
                         "shaders": [{"name": "recorder", "shader": "recordingShader",
                                      "parameters": {"color": [1, 0, 0, 1]}}]})");
    EXPECT_FALSE(vorn::scene::loadScene(file, {}, host(), scene_, error));
    EXPECT_NE(error.find("has no parameter \"color\""), std::string::npos) << error;
}

} // namespace
