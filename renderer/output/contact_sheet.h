// All frame buffers of a render side by side, each under its name.
#pragma once

#include "image_layer.h"
#include "png_writer.h"

#include <vector>

namespace vorn::output {

// `previews` holds each layer's preview (previewOf), made once for its own
// file and reused here. Tiles are at most `tileWidth` pixels wide (scaled
// down, never up). An empty picture unless every layer has a
// preview of the first layer's size.
RgbPicture contactSheet(const std::vector<ImageLayer>& layers, const std::vector<RgbPicture>& previews,
                        int tileWidth = 240);

} // namespace vorn::output
