/*
 * Reads the motion switch and shutter into the options, and an object's or camera's second
 * transform when it has one.
 */
#include "motion_reader.h"

namespace vorn::scene {

void readMotionOptions(const JsonNode& options, OptionsSpec& spec) {
    spec.motion = options.boolean("motion", false);
    const std::optional<JsonNode> shutter = options.find("shutter");
    if (!shutter) {
        // Without the key, the shutter times already in `spec` stay.
        return;
    }
    const std::vector<JsonNode> interval = shutter->elements();
    if (interval.size() != 2) {
        shutter->fail("expected a shutter interval [open, close]");
    }
    spec.shutterOpen = interval[0].number(0.0, 1.0);
    spec.shutterClose = interval[1].number(0.0, 1.0);
    // Equal times pass: [0.5, 0.5] is an interval of no length.
    if (spec.shutterClose < spec.shutterOpen) {
        shutter->fail("the shutter cannot close before it opens");
    }
}

std::optional<Transform> readMotionTransform(const JsonNode& node) {
    const std::optional<JsonNode> transform = node.find("motionTransform");
    if (!transform) {
        return std::nullopt;
    }
    return readTransform(transform);
}

} // namespace vorn::scene
