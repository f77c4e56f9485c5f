// Reads and checks a whole scene file (the format is in FORMAT.md) without
// touching the renderer: the description that comes back refers only to names
// that exist, shaders that are declared and exported, and values in range.
#pragma once

#include "scene_description.h"
#include "shader_reader.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vorn::scene {

// Settings of the command line that replace the scene's options.
struct SceneOverrides {
    std::optional<int> threads;
    std::optional<int> samplesPerPixel;
};

// Throws SceneError; `directory` is where the paths of mesh files start.
SceneDescription readScene(const nlohmann::json& root, const std::string& directory,
                           const SceneOverrides& overrides, const DeclarationLookup& declarations);

} // namespace vorn::scene
