// A rendered frame buffer as float RGBA pixels, row 0 at the top.
#pragma once

#include <string>
#include <vector>

namespace vorn::output {

struct ImageLayer {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<float> rgba; // width * height * 4 floats

    const float* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

} // namespace vorn::output
