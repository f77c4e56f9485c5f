/*
 * Replaces characters byte by byte using ASCII ranges, so the length stays the same and a two-byte
 * UTF-8 letter becomes two underscores.
 */
#include "layer_file_names.h"

namespace vorn::scene {

std::string fileNamePart(const std::string& layer) {
    std::string part = layer;
    for (char& c : part) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        c = plain ? c : '_';
    }
    return part;
}

} // namespace vorn::scene
