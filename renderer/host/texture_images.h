// Texture images in the scene database: an item of type miDB_TEXTURE holds the
// image's size, then its RGBA floats, rows from the top down. A lookup takes
// (u, v) with u across the image from its left edge and v up from its bottom
// edge, repeats the image outside [0, 1) and filters bilinearly.
#pragma once

#include "database.h"
#include "host_api.h"
#include "vorn/mi_types.h"

namespace vorn::host {

struct TextureImageHeader {
    miInteger width;
    miInteger height;
};

// A new texture item of width x height pixels from `rgba` (4 floats a pixel).
VORN_HOST_API miTag createTextureImage(Database& database, miInteger width, miInteger height,
                                       const float* rgba);

// The colour of the texture item at `coord`; false when the tag names no texture.
VORN_HOST_API bool lookUpTextureImage(const Database& database, miTag texture, const miVector& coord,
                                      miColor& color);

} // namespace vorn::host
