// False colours for label layers: each label its own colour, so that a viewer
// sees which surface carries which label. Label 0 (no label) shows black.
#pragma once

#include "image_layer.h"
#include "png_writer.h"

#include <array>
#include <cstdint>

namespace vorn::output {

std::array<uint8_t, 3> labelColour(uint32_t label);

// The label layer with each pixel in its label's colour.
RgbPicture labelPreview(const ImageLayer& layer);

} // namespace vorn::output
