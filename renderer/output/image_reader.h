// Texture images read from PNG and OpenEXR files, as float RGBA.
#pragma once

#include <string>
#include <vector>

namespace vorn::output {

// RGBA floats, rows from the top of the image down.
struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
};

// The largest image read, in pixels (a square of 4096 a side).
constexpr long long largestTexturePixels = 4096LL * 4096LL;

// Reads a .png or .exr file (by its extension). PNG values are display-encoded
// as the previews write them and are decoded with the power 2.2 (alpha stays as
// stored); EXR values are taken as they are, a missing alpha channel as 1.
// False with what is wrong with the file in `error` ("cannot be read: ...",
// "is neither ...") for an unknown extension, an unreadable file or an image
// larger than largestTexturePixels.
bool readTextureImage(const std::string& path, TextureImage& image, std::string& error);

} // namespace vorn::output
