/*
 * Loads a texture by file extension, through libpng's simplified interface or OpenEXR, into
 * tightly packed RGBA floats. Both readers check the size found in the header before they allocate
 * pixels. They fill `image` only after decoding has succeeded, so a result of false leaves it
 * untouched. The error texts lack a subject, so that a caller can put the file's name in front.
 */
#include "image_reader.h"

#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <cmath>
#include <exception>
#include <png.h>

namespace vorn::output {

namespace {

// The length test keeps the subtraction from wrapping on short names. Case counts, so ".PNG" is
// not recognised.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool sizeAllowed(long long width, long long height, std::string& error) {
    // Only the product is limited, not each side: 16777216 x 1 passes. The 64-bit type keeps 65536
    // x 65536 from wrapping to 0.
    if (width <= 0 || height <= 0 || width * height > largestTexturePixels) {
        error = "has " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; a texture has 1 to " + std::to_string(largestTexturePixels);
        return false;
    }
    return true;
}

bool readPng(const std::string& path, TextureImage& image, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        error = std::string("cannot be read: ") + png.message;
        return false;
    }
    if (!sizeAllowed(png.width, png.height, error)) {
        // A successful begin holds read state that the finishing call would release; leaving early
        // means releasing it here.
        png_image_free(&png);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it. libpng converts grey, palette and
    // 16-bit files to this 8-bit layout.
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        error = std::string("cannot be read: ") + png.message;
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const float stored = static_cast<float>(bytes[i]) / 255.0f;
        // Every fourth value is alpha and stays linear; a colour byte of 128 becomes 0.502 and
        // then about 0.22.
        image.rgba[i] = i % 4 == 3 ? stored : std::pow(stored, 2.2f);
    }
    return true;
}

// Channels R, G, B and A as floats; a missing channel reads as 0 (alpha as 1).
bool readExr(const std::string& path, TextureImage& image, std::string& error) {
    try {
        Imf::InputFile file(path.c_str());
        const Imath::Box2i window = file.header().dataWindow();
        const long long width = static_cast<long long>(window.max.x) - window.min.x + 1;
        const long long height = static_cast<long long>(window.max.y) - window.min.y + 1;
        if (!sizeAllowed(width, height, error)) {
            return false;
        }
        std::vector<float> rgba(static_cast<size_t>(width * height * 4));
        // OpenEXR addresses pixels by their absolute window coordinates, so the base is moved back
        // until the window's first pixel meets rgba[0]. For a window starting at (10, 20) and 100
        // wide that is 10 + 20 * 100 = 2010 pixels, or 32160 bytes.
        char* origin = reinterpret_cast<char*>(rgba.data()) -
                       (static_cast<long long>(window.min.x) + static_cast<long long>(window.min.y) * width) *
                           static_cast<long long>(4 * sizeof(float));
        Imf::FrameBuffer frameBuffer;
        const char* const names[4] = {"R", "G", "B", "A"};
        for (int c = 0; c < 4; ++c) {
            // Asking for FLOAT makes the library convert channels stored as half or integer.
            frameBuffer.insert(names[c], Imf::Slice(Imf::FLOAT, origin + c * sizeof(float), 4 * sizeof(float),
                                                    static_cast<size_t>(width) * 4 * sizeof(float), 1, 1,
                                                    c == 3 ? 1.0 : 0.0));
        }
        file.setFrameBuffer(frameBuffer);
        file.readPixels(window.min.y, window.max.y);
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        image.rgba = std::move(rgba);
        return true;
    } catch (const std::exception& exception) {
        error = std::string("cannot be read: ") + exception.what();
        return false;
    }
}

} // namespace

bool readTextureImage(const std::string& path, TextureImage& image, std::string& error) {
    if (endsWith(path, ".png")) {
        return readPng(path, image, error);
    }
    if (endsWith(path, ".exr")) {
        return readExr(path, image, error);
    }
    error = "is neither a .png nor an .exr file";
    return false;
}

} // namespace vorn::output
