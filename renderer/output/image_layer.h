// A rendered frame buffer as float RGBA pixels, or as one integer label per
// pixel for a label buffer; row 0 at the top. `channels` names what the
// pixels hold and so the channels of the layer in an EXR file: "RGBA" a
// colour, "XYZ" a vector in the first three values, "Y" or "Z" (depth) a
// scalar in the first value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::output {

struct ImageLayer {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<float> rgba;      // width * height * 4 floats; empty for a label layer
    std::vector<uint32_t> labels; // width * height labels of a label layer
    bool holdsLabels = false;
    std::string channels = "RGBA";
    bool mainImage = false; // the file's main image: its channels without the layer's name

    const float* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    uint32_t label(int x, int y) const { return labels[static_cast<size_t>(y) * width + x]; }
    // Its pixel values fill the size: four floats, or one label, per pixel.
    bool complete() const {
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        return holdsLabels ? labels.size() == pixels : rgba.size() == pixels * 4;
    }
};

} // namespace vorn::output
