/*
 * Converts layers to 8-bit pictures and writes such pictures as PNG files. Label layers go to
 * labelPreview; for other layers the first three floats of each pixel are encoded one by one and
 * the fourth is dropped. writePng takes any RgbPicture with tightly packed rows.
 */
#include "png_writer.h"

#include "label_colours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <png.h>

namespace vorn::output {

namespace {

// The sRGB transfer curve: linear near black, a 1 / 2.4 power above.
uint8_t displayValue(float linear) {
    // Written as a negation because comparisons with NaN are false; `linear <= 0` would let NaN
    // through to the rounding.
    if (!(linear > 0.0f)) {
        return 0; // negative and NaN values show black
    }
    const float l = std::min(linear, 1.0f);
    const float encoded = l <= 0.0031308f ? 12.92f * l : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
    // A linear 0.5 encodes to about 0.735 and is stored as 188.
    return static_cast<uint8_t>(std::lround(encoded * 255.0f));
}

} // namespace

RgbPicture previewOf(const ImageLayer& layer) {
    // Must come before the float loop, since a label layer's rgba is empty.
    if (layer.holdsLabels) {
        return labelPreview(layer);
    }
    RgbPicture picture{layer.width, layer.height,
                       std::vector<uint8_t>(static_cast<size_t>(layer.width) * layer.height * 3)};
    for (int y = 0; y < layer.height; ++y) {
        for (int x = 0; x < layer.width; ++x) {
            const float* source = layer.pixel(x, y);
            uint8_t* target = picture.pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                target[c] = displayValue(source[c]);
            }
        }
    }
    return picture;
}

bool writePng(const std::string& path, const RgbPicture& picture, std::string& error) {
    // The deleter closes the file on each way out and is not called when opening failed.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // The row stride counts components, not pixels, hence width * 3.
    if (png_image_write_to_stdio(&image, file.get(), 0, picture.rgb.data(), picture.width * 3, nullptr) ==
        0) {
        error = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

} // namespace vorn::output
