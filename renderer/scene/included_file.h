// A part of a scene kept in a file of its own (a mesh, strands), named by the
// scene with a path relative to the scene's directory. Its faults are told with
// the file and the path inside it.
#pragma once

#include "json_file.h"
#include "json_node.h"

#include <string>

namespace vorn::scene {

// The file's path as the scene's directory makes it.
std::string includedFilePath(const JsonNode& file, const std::string& directory);

// Throws the fault of a file that could not be opened or parsed at its "file"
// node; `kind` names what the file holds ("mesh"). Returns for JsonFileFault::none.
void refuseUnreadFile(const JsonNode& file, const std::string& kind, JsonFileFault fault,
                      const std::string& detail);

// Throws a fault found inside the file at its "file" node, with the path inside it.
[[noreturn]] void failInsideFile(const JsonNode& file, const std::string& kind, const SceneError& error);

// `read` reads the file's content's root.
template <typename Read>
auto readIncludedFile(const JsonNode& file, const std::string& directory, const std::string& kind, Read read)
    -> decltype(read(std::declval<const JsonNode&>())) {
    nlohmann::json content;
    std::string detail;
    refuseUnreadFile(file, kind, readJsonFile(includedFilePath(file, directory), content, detail), detail);
    try {
        checkJsonNesting(content, "");
        return read(JsonNode(content, ""));
    } catch (const SceneError& error) {
        failInsideFile(file, kind, error);
    }
}

} // namespace vorn::scene
