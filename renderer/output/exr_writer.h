// Writes frame buffers as one multi-layer OpenEXR file. The main image's
// channels are the file's unprefixed R, G, B and A; another layer "name" has
// the channels name.R, name.G, name.B and name.A of a colour, name.X,
// name.Y and name.Z of a vector, the one channel name.Y or name.Z of a scalar,
// or the one 32-bit unsigned integer channel name.label of labels.
#pragma once

#include "image_layer.h"

#include <string>
#include <vector>

namespace vorn::output {

struct ExrMetadata {
    std::string software;  // name and version
    std::string sceneFile; // the scene file's name
    float worldToCamera[16] = {};
    float worldToNdc[16] = {};
    int samplesPerPixel = 0;
    double renderSeconds = 0.0;
};

struct ExrOptions {
    bool halfFloatColour = false; // colour channels as 16-bit floats; vectors, scalars and labels stay 32-bit
    int threads = 1;              // threads that compress; 1: the calling thread alone
    ExrMetadata metadata;
};

// All layers must have the same size. False with a message in `error` on failure.
bool writeMultiLayerExr(const std::string& path, const std::vector<ImageLayer>& layers,
                        const ExrOptions& options, std::string& error);

} // namespace vorn::output
