#include "scene_loader.h"

#include <filesystem>
#include <fstream>

namespace vorn::scene {

namespace {

// nlohmann's "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its prefix.
std::string parseProblem(const nlohmann::json::parse_error& error) {
    const std::string text = error.what();
    const size_t at = text.find("parse error ");
    return at == std::string::npos ? text : text.substr(at + 12);
}

bool parseFile(const std::string& file, nlohmann::json& json, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file + ": cannot open the scene file";
        return false;
    }
    try {
        json = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& problem) {
        error = file + ": not valid JSON: " + parseProblem(problem);
        return false;
    }
    return true;
}

} // namespace

bool loadScene(const std::string& file, const SceneOverrides& overrides, host::Host& host,
               ExportedScene& scene, std::string& error) {
    nlohmann::json json;
    if (!parseFile(file, json, error)) {
        return false;
    }
    try {
        const std::string directory = std::filesystem::path(file).parent_path().string();
        const SceneDescription description =
            readScene(json, directory, overrides,
                      [&host](const std::string& name) { return host.lifeCycle().exports(name); });
        scene = exportScene(description, host);
    } catch (const SceneError& problem) {
        error = file + ": " + problem.path() + ": " + problem.what();
        return false;
    }
    return true;
}

} // namespace vorn::scene
