// Texture images in the scene database: an item of type miDB_TEXTURE holds an
// image file resolved by the texture system (texture_system.h), which reads
// it on demand, MIP-maps and caches it, so that a file named by many textures
// is read once. A lookup takes (u, v) with u across the image from its left edge and v up from
// its bottom edge, repeats the image outside [0, 1) and filters over the
// texture-space footprint (du, dv) the shader hands over (bilinearly between
// texel centres of the finest level for a footprint of 0). Display-encoded
// images (8- and 16-bit files such as PNG) are decoded with the sRGB curve
// after filtering, alpha as stored; float images are taken as they are. A
// missing alpha channel reads as 1.
#pragma once

#include "database.h"
#include "host_api.h"
#include "vorn/mi_types.h"

#include <string>

namespace vorn::host {

// A new texture item for the image file at `path`; 0 when the database is
// frozen or the texture system cannot take the file.
VORN_HOST_API miTag createTextureImage(Database& database, const std::string& path, bool displayEncoded);

// The filter footprint of a lookup, in texture coordinates.
struct TextureFootprint {
    double du = 0.0;
    double dv = 0.0;
};

// The colour of the texture item at `coord`; false when the tag names no texture or its file
// cannot be read (`error` then says why, when given).
VORN_HOST_API bool lookUpTextureImage(const Database& database, miTag texture, const miVector& coord,
                                      const TextureFootprint& footprint, miColor& color,
                                      std::string* error = nullptr);

} // namespace vorn::host
