// A part of a scene kept in a file of its own (a mesh, strands), named by the
// scene with a path relative to the scene's directory. Its faults are told with
// the file and the path inside it.
#pragma once

#include "json_file.h"
#include "json_node.h"
#include "quoted_name.h"

#include <string>

namespace vorn::scene {

// `kind` names what the file holds ("mesh"); `read` reads its content's root.
template <typename Read>
auto readIncludedFile(const JsonNode& file, const std::string& directory, const std::string& kind, Read read)
    -> decltype(read(std::declval<const JsonNode&>())) {
    const std::string name = file.string();
    nlohmann::json content;
    std::string detail;
    switch (readJsonFile(directory.empty() ? name : directory + "/" + name, content, detail)) {
    case JsonFileFault::cannotOpen:
        file.fail("cannot open the " + kind + " file " + host::quotedName(name) + " (" + detail + ")");
    case JsonFileFault::notJson:
        file.fail("the " + kind + " file " + host::quotedName(name) + " is not valid JSON: " + detail);
    case JsonFileFault::none:
        break;
    }
    try {
        checkJsonNesting(content, "");
        return read(JsonNode(content, ""));
    } catch (const SceneError& error) {
        file.fail("in the " + kind + " file " + host::quotedName(name) + " at " + error.path() + ": " +
                  error.what());
    }
}

} // namespace vorn::scene
