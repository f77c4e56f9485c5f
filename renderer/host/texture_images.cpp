#include "texture_images.h"

#include <cmath>
#include <cstring>

namespace vorn::host {

namespace {

struct TextureView {
    miInteger width;
    miInteger height;
    const float* rgba;

    const float* texel(miInteger x, miInteger y) const {
        return rgba + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
};

size_t pixelBytes(miInteger width, miInteger height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4 * sizeof(float);
}

// The texture item's image, checked against the item's size.
bool viewOf(const Database& database, miTag texture, TextureView& view) {
    if (database.type(texture) != miDB_TEXTURE || database.size(texture) < sizeof(TextureImageHeader)) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(database.data(texture));
    TextureImageHeader header{};
    std::memcpy(&header, bytes, sizeof header);
    if (header.width <= 0 || header.height <= 0 ||
        database.size(texture) < sizeof header + pixelBytes(header.width, header.height)) {
        return false;
    }
    view = {header.width, header.height, reinterpret_cast<const float*>(bytes + sizeof header)};
    return true;
}

// The texel index of the image repeated in both directions.
miInteger wrapped(long long index, miInteger size) {
    const long long m = index % size;
    return static_cast<miInteger>(m < 0 ? m + size : m);
}

} // namespace

miTag createTextureImage(Database& database, miInteger width, miInteger height, const float* rgba) {
    const TextureImageHeader header{width, height};
    const miTag tag = database.create(miDB_TEXTURE, sizeof header + pixelBytes(width, height));
    if (tag == 0) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(database.data(tag));
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, rgba, pixelBytes(width, height));
    return tag;
}

bool lookUpTextureImage(const Database& database, miTag texture, const miVector& coord, miColor& color) {
    TextureView view{};
    if (!viewOf(database, texture, view)) {
        return false;
    }
    const double u = std::isfinite(coord.x) ? coord.x : 0.0;
    const double v = std::isfinite(coord.y) ? coord.y : 0.0;
    // Texel centres lie at half-integers; rows count from the top.
    const double x = u * view.width - 0.5;
    const double y = (1.0 - v) * view.height - 0.5;
    const double x0 = std::floor(x);
    const double y0 = std::floor(y);
    const float fx = static_cast<float>(x - x0);
    const float fy = static_cast<float>(y - y0);
    const auto ix = static_cast<long long>(std::fmod(x0, 1 << 30));
    const auto iy = static_cast<long long>(std::fmod(y0, 1 << 30));
    const miInteger xs[2] = {wrapped(ix, view.width), wrapped(ix + 1, view.width)};
    const miInteger ys[2] = {wrapped(iy, view.height), wrapped(iy + 1, view.height)};
    float sum[4] = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const float weight = (i == 0 ? 1.0f - fx : fx) * (j == 0 ? 1.0f - fy : fy);
            const float* t = view.texel(xs[i], ys[j]);
            for (int c = 0; c < 4; ++c) {
                sum[c] += weight * t[c];
            }
        }
    }
    color = {sum[0], sum[1], sum[2], sum[3]};
    return true;
}

} // namespace vorn::host
