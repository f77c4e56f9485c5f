// PNG previews of frame buffers.
#pragma once

#include "image_layer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::output {

// An 8-bit RGB picture, row 0 at the top.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    uint8_t* pixel(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    const uint8_t* pixel(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The layer's colour clamped to [0, 1] and encoded with the sRGB curve; a label
// layer in its false colours (label_colours.h).
RgbPicture previewOf(const ImageLayer& layer);

bool writePng(const std::string& path, const RgbPicture& picture, std::string& error);

} // namespace vorn::output
