// A number in [0, 1) from up to three keys, well mixed, so that neighbouring
// pixels and samples get unrelated offsets of their sample patterns. The same
// keys give the same number on every thread.
#pragma once

#include <cstdint>

namespace vorn::host {

inline double hashToUnit(uint32_t a, uint32_t b, uint32_t salt = 0) {
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<double>(h) / 4294967296.0;
}

// What each use of the hash adds as its salt, so that the offsets of one pixel are unrelated.
enum class SampleSalt : uint32_t { shutterTime = 0, pixelPositionX = 1, pixelPositionY = 2, sequence = 3 };

inline double hashToUnit(uint32_t a, uint32_t b, SampleSalt salt) {
    return hashToUnit(a, b, static_cast<uint32_t>(salt));
}

} // namespace vorn::host
