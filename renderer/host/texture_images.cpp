#include "texture_images.h"

#include "texture_system.h"

#include <cmath>
#include <cstring>

namespace vorn::host {

namespace {

// The item: this header, then the file's path and its terminating zero.
struct TextureItemHeader {
    miInteger displayEncoded;
};

double decodedSrgb(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The file named by the item, or nullptr for a tag that names no texture item.
const char* texturePath(const Database& database, miTag texture, bool& encoded) {
    if (database.type(texture) != miDB_TEXTURE || database.size(texture) <= sizeof(TextureItemHeader)) {
        return nullptr;
    }
    const auto* bytes = static_cast<const char*>(database.data(texture));
    TextureItemHeader header{};
    std::memcpy(&header, bytes, sizeof header);
    const char* path = bytes + sizeof header;
    if (bytes[database.size(texture) - 1] != '\0') {
        return nullptr;
    }
    encoded = header.displayEncoded != 0;
    return path;
}

// Coordinates and extents the texture system can take: a non-finite one becomes 0.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

miTag createTextureImage(Database& database, const std::string& path, bool displayEncoded) {
    const TextureItemHeader header{displayEncoded ? 1 : 0};
    const miTag tag = database.create(miDB_TEXTURE, sizeof header + path.size() + 1);
    if (tag == 0) {
        return 0;
    }
    auto* bytes = static_cast<char*>(database.data(tag));
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, path.c_str(), path.size() + 1);
    return tag;
}

bool lookUpTextureImage(const Database& database, miTag texture, const miVector& coord,
                        const TextureFootprint& footprint, miColor& color, std::string* error) {
    bool encoded = false;
    const char* path = texturePath(database, texture, encoded);
    if (path == nullptr) {
        return false;
    }
    float rgba[4] = {0, 0, 0, 1};
    std::string message;
    // Rows count from the top of the file.
    if (!sampleTextureFile(path, finiteOrZero(coord.x), 1.0 - finiteOrZero(coord.y),
                           std::fabs(finiteOrZero(footprint.du)), std::fabs(finiteOrZero(footprint.dv)), rgba,
                           message)) {
        if (error != nullptr) {
            *error = message;
        }
        return false;
    }
    if (encoded) {
        for (int c = 0; c < 3; ++c) {
            rgba[c] = static_cast<float>(decodedSrgb(rgba[c]));
        }
    }
    color = {rgba[0], rgba[1], rgba[2], rgba[3]};
    return true;
}

} // namespace vorn::host
