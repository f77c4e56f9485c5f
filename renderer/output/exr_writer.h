// Writes frame buffers as one multi-layer OpenEXR file: layer "name" has the
// float channels name.R, name.G, name.B and name.A; a label layer has the one
// 32-bit unsigned integer channel name.label.
#pragma once

#include "image_layer.h"

#include <string>
#include <vector>

namespace vorn::output {

// All layers must have the same size. False with a message in `error` on failure.
bool writeMultiLayerExr(const std::string& path, const std::vector<ImageLayer>& layers, std::string& error);

} // namespace vorn::output
