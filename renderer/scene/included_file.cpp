/*
 * Builds the path of an included file and turns its faults into faults of the scene's "file" node,
 * so that a message leads from the scene to the place inside the file.
 */
#include "included_file.h"

#include "quoted_name.h"

namespace vorn::scene {

// "parts" and "a.json" give "parts/a.json"; an empty directory leaves the name as it is.
std::string includedFilePath(const JsonNode& file, const std::string& directory) {
    const std::string name = file.string();
    return directory.empty() ? name : directory + "/" + name;
}

void refuseUnreadFile(const JsonNode& file, const std::string& kind, JsonFileFault fault,
                      const std::string& detail) {
    const std::string name = host::quotedName(file.string());
    // The failing cases need no break, since fail() always throws.
    switch (fault) {
    case JsonFileFault::cannotOpen:
        file.fail("cannot open the " + kind + " file " + name + " (" + detail + ")");
    case JsonFileFault::notJson:
        file.fail("the " + kind + " file " + name + " is not valid JSON: " + detail);
    case JsonFileFault::none:
        break;
    }
}

void failInsideFile(const JsonNode& file, const std::string& kind, const SceneError& error) {
    file.fail("in the " + kind + " file " + host::quotedName(file.string()) + " at " + error.path() + ": " +
              error.what());
}

} // namespace vorn::scene
