/*
 * Opens, reads and parses JSON files, reporting faults as a result plus a text in `detail` instead
 * of letting parser exceptions out. Reading goes from opening to the whole text to the parser. The
 * nesting check is a separate step on the parsed value, and it is the one that throws a
 * SceneError.
 */
#include "json_file.h"

#include "file_problem.h"
#include "scene_error.h"

#include <cerrno>
#include <fstream>
#include <sstream>

namespace vorn::scene {

namespace {

bool readText(const std::string& path, std::string& text, std::string& detail) {
    std::ifstream in;
    if (!openJsonFile(path, in, detail)) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        detail = systemProblem(errno != 0 ? errno : EIO);
        return false;
    }
    text = content.str();
    return true;
}

// Walks only as deep as allowed, so that the walk itself stays shallow.
bool nestsTooDeep(const nlohmann::json& value, int depth, std::string& path) {
    if (!value.is_structured()) {
        return false;
    }
    // The root counts as depth 1, so 64 nested levels pass and a 65th fails. Plain values returned
    // above add no level.
    if (depth > deepestJsonNesting) {
        return true;
    }
    const size_t length = path.size();
    if (value.is_object()) {
        for (const auto& member : value.items()) {
            path += "/" + member.key();
            if (nestsTooDeep(member.value(), depth + 1, path)) {
                // Returns without trimming `path`, which therefore still names the value that is
                // too deep; the resize below runs only for members that passed.
                return true;
            }
            path.resize(length);
        }
        return false;
    }
    for (size_t i = 0; i < value.size(); ++i) {
        path += "/" + std::to_string(i);
        if (nestsTooDeep(value[i], depth + 1, path)) {
            return true;
        }
        path.resize(length);
    }
    return false;
}

} // namespace

bool openJsonFile(const std::string& path, std::ifstream& in, std::string& detail) {
    detail = fileProblem(path);
    if (!detail.empty()) {
        return false;
    }
    // Cleared so that a failure below cannot report an error left by an earlier call; EACCES
    // stands in when opening sets none.
    errno = 0;
    in.open(path, std::ios::binary);
    if (!in) {
        detail = systemProblem(errno != 0 ? errno : EACCES);
        return false;
    }
    // Peeking finds an empty file without consuming its first character, so the caller still
    // parses from the start.
    if (in.peek() == std::ifstream::traits_type::eof()) {
        detail = in.bad() ? systemProblem(errno != 0 ? errno : EIO) : "it is empty";
        return false;
    }
    return true;
}

std::string parseProblem(const nlohmann::json::exception& error) {
    std::string text = error.what();
    const size_t tag = text.find("] ");
    text = tag == std::string::npos ? text : text.substr(tag + 2);
    const std::string parseError = "parse error ";
    return text.compare(0, parseError.size(), parseError) == 0 ? text.substr(parseError.size()) : text;
}

JsonFileFault readJsonFile(const std::string& path, nlohmann::json& json, std::string& detail) {
    std::string text;
    if (!readText(path, text, detail)) {
        return JsonFileFault::cannotOpen;
    }
    return parseJsonText(text, json, detail) ? JsonFileFault::none : JsonFileFault::notJson;
}

bool parseJsonText(const std::string& text, nlohmann::json& json, std::string& detail) {
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& problem) {
        detail = parseProblem(problem);
        return false;
    }
    return true;
}

void checkJsonNesting(const nlohmann::json& json, const std::string& path) {
    // Starts as the caller's path and is extended by the walk, so on failure it holds the full
    // path to name.
    std::string deepest = path;
    if (nestsTooDeep(json, 1, deepest)) {
        throw SceneError(deepest.empty() ? "/" : deepest, "arrays and objects nest deeper than " +
                                                              std::to_string(deepestJsonNesting) + " levels");
    }
}

} // namespace vorn::scene
