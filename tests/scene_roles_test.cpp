// Every role a scene gives a shader instance takes only a shader with a
// colour result: the renderer hands each role a colour to write.
#include "scene_reader.h"
#include "shipped_declarations.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// The raw string is split to splice in the shader name. "candidate" is declared here but fills no
// role yet; "plain" holds the material and light shader roles, so the scene is complete before the
// swap.
json sceneWith(const std::string& shader) {
    return json::parse(R"({
  "camera": {"resolution": [2, 2]},
  "shaders": [{"name": "plain", "shader": "foreignDiffuse"}, {"name": "candidate", "shader": ")" +
                       shader + R"("}],
  "materials": [{"name": "m", "shader": "plain"}],
  "lights": [{"name": "l", "shader": "plain"}]
})");
}

// The scene with "candidate" at the role's path.
json placed(const std::string& shader, const std::string& path) {
    // State shaders form a list under options, which the base scene lacks, so a one-element list
    // is made for them. At the other paths the pointer either replaces "plain" or adds a missing
    // key such as /materials/0/shadow.
    json scene = sceneWith(shader);
    if (path == "/options/stateShaders/0") {
        scene["options"]["stateShaders"] = {"candidate"};
    } else {
        scene[json::json_pointer(path)] = "candidate";
    }
    return scene;
}

TEST(SceneRoles, OnlyShadersWithAColourResultFitARole) {
    const char* const roles[] = {"/materials/0/shader", "/materials/0/shadow", "/materials/0/environment",
                                 "/materials/0/volume", "/camera/lens",        "/camera/environment",
                                 "/camera/volume",      "/lights/0/shader",    "/options/stateShaders/0"};
    // The second column is the result type as the error message spells it, and it also decides
    // which outcome is expected: "color" must be read, the others must be refused.
    const struct {
        const char* shader;
        const char* result;
    } shaders[] = {{"foreignDiffuse", "color"},       {"keloVornLambert", "struct"},
                   {"foreignFog", "struct"},          {"foreignFogLayers", "struct"},
                   {"keloPassCameraDepth", "scalar"}, {"keloPassNormal", "vector"}};
    for (const char* role : roles) {
        for (const auto& shader : shaders) {
            const json scene = placed(shader.shader, role);
            // Wrapped in a lambda so that the same call serves the accepting and the refusing
            // check.
            const auto read = [&] {
                vorn::scene::readScene(scene, "", {}, [](const std::string& name) {
                    return vorn::test::shippedDeclarations().find(name);
                });
            };
            if (std::string(shader.result) == "color") {
                EXPECT_NO_THROW(read()) << role << " " << shader.shader;
                continue;
            }
            try {
                read();
                ADD_FAILURE() << role << " took " << shader.shader;
            } catch (const vorn::scene::SceneError& error) {
                // The role string is both the place where the candidate was put and the path the
                // error must name. For keloPassNormal the message must contain "(keloPassNormal,
                // result vector) cannot be".
                EXPECT_EQ(error.path(), role);
                EXPECT_NE(
                    std::string(error.what())
                        .find(std::string("(") + shader.shader + ", result " + shader.result + ") cannot be"),
                    std::string::npos)
                    << error.what();
            }
        }
    }
}

} // namespace
