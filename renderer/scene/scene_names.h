// The names a scene defines, collected before its references are checked, so
// that a reference may name something defined further down the file.
#pragma once

#include "json_node.h"

#include <set>
#include <string>
#include <vector>

namespace vorn::scene {

struct SceneNames {
    std::set<std::string> shaders;
    std::set<std::string> materials;
    std::set<std::string> lights;
    std::set<std::string> lightProfiles;
    std::set<std::string> objects;
    std::set<std::string> textures;
    std::set<std::string> volumes;
    std::set<std::string> imageSources;
    // The camera's frameBuffers list in order (a name once per pass), which pass masks count along.
    std::vector<std::string> frameBuffers;

    // The name at `node`, which must be one of `names` (`kind` says what it names).
    static std::string reference(const JsonNode& node, const std::set<std::string>& names, const char* kind) {
        std::string name = node.name();
        if (names.count(name) == 0) {
            node.fail(std::string("no ") + kind + " is named \"" + name + "\"");
        }
        return name;
    }

    // The name under the key, or "" when the key is missing.
    static std::string optionalReference(const JsonNode& node, const char* key,
                                         const std::set<std::string>& names, const char* kind) {
        const auto member = node.find(key);
        return member ? reference(*member, names, kind) : std::string();
    }
};

} // namespace vorn::scene
