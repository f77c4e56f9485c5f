// Motion in scene files: the options' motion switch and shutter interval, and
// the transform at time 1 of a moving object or camera (its "transform"
// holds at time 0).
#pragma once

#include "json_node.h"
#include "scene_description.h"

#include <optional>

namespace vorn::scene {

// The options' "motion" and "shutter" keys.
void readMotionOptions(const JsonNode& options, OptionsSpec& spec);

// The node's "motionTransform", when it has one.
std::optional<Transform> readMotionTransform(const JsonNode& node);

} // namespace vorn::scene
