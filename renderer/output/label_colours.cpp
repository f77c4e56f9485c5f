#include "label_colours.h"

#include <cmath>

namespace vorn::output {

namespace {

constexpr double goldenRatioConjugate = 0.6180339887498949;
constexpr double saturation = 0.7;
constexpr double brightness = 0.95;

// The colour of the hue in [0, 1) at the saturation and brightness above (HSV).
std::array<uint8_t, 3> colourOfHue(double hue) {
    std::array<uint8_t, 3> rgb{};
    for (int c = 0; c < 3; ++c) {
        // Each channel follows the same wave over the hue circle, red, green and blue a third apart.
        const double k = std::fmod(hue * 6.0 + (5.0 - 2.0 * c), 6.0);
        const double dip = std::fmax(0.0, std::fmin(1.0, std::fmin(k, 4.0 - k)));
        const double value = brightness * (1.0 - saturation * dip);
        rgb[static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(value * 255.0));
    }
    return rgb;
}

} // namespace

// Successive labels step round the hue circle by the golden ratio, so that
// neighbouring labels never look alike.
std::array<uint8_t, 3> labelColour(uint32_t label) {
    if (label == 0) {
        return {0, 0, 0};
    }
    const double turns = static_cast<double>(label) * goldenRatioConjugate;
    return colourOfHue(turns - std::floor(turns));
}

RgbPicture labelPreview(const ImageLayer& layer) {
    RgbPicture picture{layer.width, layer.height,
                       std::vector<uint8_t>(static_cast<size_t>(layer.width) * layer.height * 3)};
    for (int y = 0; y < layer.height; ++y) {
        for (int x = 0; x < layer.width; ++x) {
            const std::array<uint8_t, 3> rgb = labelColour(layer.label(x, y));
            std::copy(rgb.begin(), rgb.end(), picture.pixel(x, y));
        }
    }
    return picture;
}

} // namespace vorn::output
