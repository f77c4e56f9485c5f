// Reads the JSON files of a scene (the scene file, mesh files) so that no path
// or content can crash the reader: a directory or an unreadable path, text
// that is not JSON (numbers beyond a double included) and values nested
// deeper than the scene format needs are all faults with a message.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace vorn::scene {

// Deepest nesting of arrays and objects a scene file may have.
inline constexpr int deepestJsonNesting = 64;

enum class JsonFileFault { none, cannotOpen, notJson };

// Opens a file to be parsed as it is read; false with what is wrong in `detail`
// when it is no regular file, cannot be opened or is empty.
bool openJsonFile(const std::string& path, std::ifstream& in, std::string& detail);

// nlohmann's "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its prefix.
std::string parseProblem(const nlohmann::json::exception& error);

// Parses the file into `json`; a fault other than none comes with what is wrong in `detail`.
JsonFileFault readJsonFile(const std::string& path, nlohmann::json& json, std::string& detail);

// The text of such a file; false with what is wrong in `detail` when it is not JSON.
bool parseJsonText(const std::string& text, nlohmann::json& json, std::string& detail);

// Throws a SceneError at the first value nested deeper than deepestJsonNesting;
// `path` is the JSON path of `json`.
void checkJsonNesting(const nlohmann::json& json, const std::string& path);

} // namespace vorn::scene
