// Every shader the library exports (every name with a _version export, read
// from its symbol table when the test runs) has an instance in at least one
// demo scene of examples/scenes, so that `make demo` renders it.
#include "library_exports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

std::set<std::string> shaderExports() {
    vorn::host::LibraryExports symbols;
    std::string error;
    EXPECT_TRUE(vorn::host::readLibraryExports(VORN_LIBRARY_PATH, symbols, error)) << error;
    const std::string suffix = "_version";
    std::set<std::string> shaders;
    for (const std::string& name : symbols.functions) {
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            shaders.insert(name.substr(0, name.size() - suffix.size()));
        }
    }
    return shaders;
}

// The exports that the demo scenes' shader instances name.
std::set<std::string> exportsInDemoScenes() {
    std::set<std::string> used;
    for (const auto& entry : fs::directory_iterator(VORN_DEMO_SCENES)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        std::ifstream in(entry.path());
        const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
        EXPECT_FALSE(scene.is_discarded()) << entry.path() << " is not valid JSON";
        if (scene.is_object() && scene.contains("shaders")) {
            for (const nlohmann::json& shader : scene["shaders"]) {
                used.insert(shader.value("shader", std::string()));
            }
        }
    }
    return used;
}

TEST(DemoCoverage, EveryShaderOfTheLibraryRendersInADemoScene) {
    const std::set<std::string> shaders = shaderExports();
    ASSERT_FALSE(shaders.empty());
    const std::set<std::string> used = exportsInDemoScenes();
    for (const std::string& shader : shaders) {
        EXPECT_EQ(used.count(shader), 1u) << "no demo scene of examples/scenes has an instance of " << shader
                                          << "; add one to a scene whose passes show it";
    }
}

} // namespace
