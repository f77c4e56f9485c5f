// The constant tables of the noise family, in the library's read-only data.
#pragma once

#include <array>
#include <cstdint>

namespace kelo {

constexpr int noiseValueCount = 65536;

// Fixed random values, uniformly distributed over the open interval (-1, 1).
extern const std::array<float, noiseValueCount> noiseValueTable;
// A fixed permutation of 0 to 255.
extern const std::array<std::uint8_t, 256> noisePermutationTable;

} // namespace kelo
