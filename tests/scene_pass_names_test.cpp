// Pass types by name and pass masks as lists of frame-buffer names: each reads
// as the number or hex mask it stands for, and a wrong name says what is wrong.
#include "scene_reader.h"
#include "shipped_declarations.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Four frame buffers, the second pass type shared by two of them, so that a
// mask reaches the second hex digit.
json sceneWithPasses(const json& item = json::object()) {
    // The order of frameBuffers fixes the mask bits, so moving an entry changes the expected masks
    // below. "diffuse" appears twice, once with its pass type as a number and once by name.
    json scene = json::parse(R"({
  "camera": {"resolution": [2, 2], "frameBuffers": [
    {"frameBuffer": "beauty", "pass": "beauty"}, {"frameBuffer": "diffuse", "passType": 5},
    {"frameBuffer": "diffuse", "pass": "diffuse"}, {"frameBuffer": "spec", "pass": "specular"},
    {"frameBuffer": "shadow", "pass": "shadow"}]},
  "shaders": [{"name": "plain", "shader": "foreignDiffuse"}],
  "materials": [{"name": "m", "shader": "plain"}]
})");
    // update overwrites or adds the given keys on the only material. The default empty object
    // leaves just its name and shader.
    scene["materials"][0].update(item);
    return scene;
}

vorn::scene::SceneDescription read(const json& scene) {
    return vorn::scene::readScene(
        scene, "", {}, [](const std::string& name) { return vorn::test::shippedDeclarations().find(name); });
}

TEST(ScenePassNames, PassTypesByNameAreTheirNumbers) {
    const auto passes = read(sceneWithPasses()).camera.passes;
    ASSERT_EQ(passes.size(), 5u);
    // The first 5 was given as a number, the second comes from the name "diffuse". The size check
    // above keeps k inside this array.
    const miInteger expected[] = {0, 5, 5, 7, 12};
    for (size_t k = 0; k < passes.size(); ++k) {
        EXPECT_EQ(passes[k].passType, expected[k]) << k;
    }
}

TEST(ScenePassNames, AListOfFrameBuffersIsTheHexMaskItStandsFor) {
    // Each digit covers four list entries, the leftmost digit the first four, and the first entry
    // of a group is worth 1. So beauty is 1, the two diffuse entries are 2 + 4 = 6 and spec is 8;
    // shadow, the fifth entry, is 1 in the second digit. Spec, diffuse and shadow give 8 + 6 = E,
    // then 1. The order of names in the list does not matter. The empty list needs json::array(),
    // as empty braces would make a null.
    const struct {
        json passes;
        const char* mask;
    } cases[] = {{{"beauty"}, "10"},
                 {{"diffuse"}, "60"},
                 {{"shadow", "beauty"}, "11"},
                 {{"spec", "diffuse", "shadow"}, "E1"},
                 {json::array(), "00"}};
    for (const auto& each : cases) {
        EXPECT_EQ(read(sceneWithPasses({{"passes", each.passes}})).materials[0].passMask, each.mask)
            << each.passes;
    }
    // A mask written as hex keeps its spelling, lower case included. A material without either key
    // gets an empty string, which differs from the "00" of an empty list.
    EXPECT_EQ(read(sceneWithPasses({{"passMask", "f7"}})).materials[0].passMask, "f7");
    EXPECT_EQ(read(sceneWithPasses()).materials[0].passMask, "");
}

TEST(ScenePassNames, WrongNamesAreRefusedWithTheirPath) {
    const struct {
        json item;
        const char* path;
        const char* message;
    } cases[] = {
        {{{"passes", {"beauty", "glow"}}},
         "/materials/0/passes/1",
         "\"glow\" is no frame buffer of the camera's frameBuffers list"},
        {{{"passes", {"beauty"}}, {"passMask", "1"}}, "/materials/0/passMask", "not both"},
        {{{"passMask", "1G"}}, "/materials/0/passMask", "hex digits only"},
    };
    for (const auto& each : cases) {
        try {
            read(sceneWithPasses(each.item));
            ADD_FAILURE() << "accepted " << each.item;
        } catch (const vorn::scene::SceneError& error) {
            // The path must match exactly, down to the index of the wrong name in the list, while
            // the message only has to contain the expected part.
            EXPECT_EQ(error.path(), each.path);
            EXPECT_NE(std::string(error.what()).find(each.message), std::string::npos) << error.what();
        }
    }
}

TEST(ScenePassNames, AFrameBufferNeedsItsPassTypeOnce) {
    const struct {
        json pass;
        const char* message;
    } cases[] = {{{{"frameBuffer", "a"}, {"pass", "difuse"}},
                  "no pass type is named \"difuse\"; the pass types are beauty, "},
                 {{{"frameBuffer", "a"}, {"pass", "diffuse"}, {"passType", 5}}, "not both"},
                 {{{"frameBuffer", "a"}}, "needs its pass type"}};
    for (const auto& each : cases) {
        json scene = sceneWithPasses();
        // The single entry replaces the whole list, so the refusal can only concern this frame
        // buffer.
        scene["camera"]["frameBuffers"] = json::array({each.pass});
        try {
            read(scene);
            ADD_FAILURE() << "accepted " << each.pass;
        } catch (const vorn::scene::SceneError& error) {
            EXPECT_NE(std::string(error.what()).find(each.message), std::string::npos) << error.what();
        }
    }
}

} // namespace
