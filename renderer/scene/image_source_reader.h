// Image sources of a scene: textured rectangles that are not traced but that
// materials showing the background look up along their rays. A shader's
// parameter of kind geometry names one.
#pragma once

#include "json_node.h"
#include "scene_names.h"

#include <array>
#include <string>

namespace vorn::scene {

struct ImageSourceSpec {
    std::string name;
    std::array<miVector, 4> corners{}; // A, B, C, D along the rectangle's edges
    std::array<miVector, 4> uvs{};     // the texture coordinate of each corner
    std::string material;
};

// {"name": N, "corners": [A, B, C, D], "uvs": [four vectors], "material": M}:
// the corners span a rectangle (B - A and D - A its edges, C opposite A).
ImageSourceSpec readImageSource(const JsonNode& node, const SceneNames& names);

} // namespace vorn::scene
