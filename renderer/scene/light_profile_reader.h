// Light profiles of a scene: a table of intensity factors over the angle from
// the light's axis, which a light shader's light-profile parameter names.
#pragma once

#include "json_node.h"
#include "vorn/mi_state.h"

#include <string>

namespace vorn::scene {

struct LightProfileSpec {
    std::string name;
    miLightProfile table{};
};

// {"name": N, "angles": [degrees, ...], "factors": [number, ...]}: 1 to 32
// angles, ascending within [0, 180], and as many factors, each 0 or more.
LightProfileSpec readLightProfile(const JsonNode& node);

} // namespace vorn::scene
