#include "texture_images.h"

#include "texture_system.h"

#include <cmath>
#include <cstring>

namespace vorn::host {

namespace {

// The item: its file as the texture system resolved it when the item was made,
// so that lookups need not resolve the path again, and how its pixels are encoded.
struct TextureItem {
    TextureFile* file;
    miInteger displayEncoded;
};

double decodedSrgb(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The texture item, or false for a tag that names none.
bool textureItem(const Database& database, miTag texture, TextureItem& item) {
    if (database.type(texture) != miDB_TEXTURE || database.size(texture) != sizeof(TextureItem)) {
        return false;
    }
    std::memcpy(&item, database.data(texture), sizeof item);
    return item.file != nullptr;
}

// Coordinates and extents the texture system can take: a non-finite one becomes 0.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

miTag createTextureImage(Database& database, const std::string& path, bool displayEncoded) {
    const TextureItem item{resolveTextureFile(path), displayEncoded ? 1 : 0};
    const miTag tag = item.file != nullptr ? database.create(miDB_TEXTURE, sizeof item) : 0;
    if (tag != 0) {
        std::memcpy(database.data(tag), &item, sizeof item);
    }
    return tag;
}

bool lookUpTextureImage(const Database& database, miTag texture, const miVector& coord,
                        const TextureFootprint& footprint, miColor& color, std::string* error) {
    TextureItem item{};
    if (!textureItem(database, texture, item)) {
        return false;
    }
    float rgba[4] = {0, 0, 0, 1};
    std::string message;
    // Rows count from the top of the file.
    if (!sampleTextureFile(item.file, finiteOrZero(coord.x), 1.0 - finiteOrZero(coord.y),
                           std::fabs(finiteOrZero(footprint.du)), std::fabs(finiteOrZero(footprint.dv)), rgba,
                           message)) {
        if (error != nullptr) {
            *error = message;
        }
        return false;
    }
    if (item.displayEncoded != 0) {
        for (int c = 0; c < 3; ++c) {
            rgba[c] = static_cast<float>(decodedSrgb(rgba[c]));
        }
    }
    color = {rgba[0], rgba[1], rgba[2], rgba[3]};
    return true;
}

} // namespace vorn::host
