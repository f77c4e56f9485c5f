// The process's one texture system (OpenImageIO's), shared by every render
// thread: it reads image files tile by tile when first looked up, makes their
// MIP levels in memory, and keeps what it read in a cache of bounded size.
#pragma once

#include "host_api.h"

#include <string>

namespace vorn::host {

// The shape of an image file, read from its header only.
struct TextureFileInfo {
    int width = 0;
    int height = 0;
    bool displayEncoded = false; // integer pixels, display-encoded
};

// False with the reader's message in `error` when the file cannot be opened as an image.
VORN_HOST_API bool readTextureFileInfo(const std::string& path, TextureFileInfo& info, std::string& error);

// A file's name resolved by the texture system, so that lookups need not
// resolve it again; it lives as long as the process. Opaque.
class TextureFile;

// The file at `path`, resolved once; null only when the texture system fails.
// A file that cannot be read still resolves: its lookups fail.
TextureFile* resolveTextureFile(const std::string& path);

// Filtered RGBA at (s, t), s from the left edge, t from the top, with the footprint's
// extents along s and t; repeated outside [0, 1). False with the message in `error`.
bool sampleTextureFile(TextureFile* file, double s, double t, double ds, double dt, float rgba[4],
                       std::string& error);

} // namespace vorn::host
