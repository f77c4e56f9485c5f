/*
 * Takes a scene file through parsing, checking and export in that order, each step needing the
 * result of the one before. A parse failure or a SceneError becomes the message in `error` and a
 * false result.
 */
#include "scene_loader.h"

#include "json_file.h"

#include <filesystem>

namespace vorn::scene {

namespace {

bool parseFile(const std::string& file, nlohmann::json& json, std::string& error) {
    std::string detail;
    switch (readJsonFile(file, json, detail)) {
    case JsonFileFault::cannotOpen:
        error = file + ": cannot open the scene file (" + detail + ")";
        return false;
    case JsonFileFault::notJson:
        error = file + ": not valid JSON: " + detail;
        return false;
    case JsonFileFault::none:
        break;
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
        checkJsonNesting(json, "");
        const std::string directory = std::filesystem::path(file).parent_path().string();
        const SceneDescription description =
            readScene(json, directory, overrides,
                      [&host](const std::string& name) { return host.lifeCycle().declaration(name); });
        // `scene` is assigned only after readScene and exportScene have both returned, so when a
        // SceneError is caught the caller's object is still as it was passed in.
        scene = exportScene(description, host);
    } catch (const SceneError& problem) {
        error = file + ": " + problem.path() + ": " + problem.what();
        return false;
    }
    return true;
}

} // namespace vorn::scene
