// All frame buffers of a render side by side, each under its name.
#pragma once

#include "image_layer.h"
#include "png_writer.h"

#include <vector>

namespace vorn::output {

// Tiles are at most `tileWidth` pixels wide (scaled down, never up).
RgbPicture contactSheet(const std::vector<ImageLayer>& layers, int tileWidth = 240);

} // namespace vorn::output
