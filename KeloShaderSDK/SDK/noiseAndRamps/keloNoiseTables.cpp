#include "noiseAndRamps/keloNoiseTables.h"

namespace kelo {
namespace {

// A fixed 32-bit mixing function; its outputs of consecutive inputs serve as
// the random stream that both tables are made from.
constexpr std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

constexpr std::array<float, noiseValueCount> makeValueTable() {
    std::array<float, noiseValueCount> table{};
    for (int k = 0; k < noiseValueCount; ++k) {
        // 24 random bits at the centres of 2^24 equal cells of (-1, 1): exact in
        // float and never -1 or 1.
        const double bits = static_cast<double>(mix(static_cast<std::uint32_t>(k) + 0x9e3779b9U) >> 8);
        table[k] = static_cast<float>((bits + 0.5) / 8388608.0 - 1.0);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> makePermutationTable() {
    std::array<std::uint8_t, 256> table{};
    for (int k = 0; k < 256; ++k) {
        table[k] = static_cast<std::uint8_t>(k);
    }
    for (int k = 255; k > 0; --k) {
        const int other = static_cast<int>(mix(static_cast<std::uint32_t>(k) + 0x85ebca6bU) % (k + 1U));
        const std::uint8_t swapped = table[k];
        table[k] = table[other];
        table[other] = swapped;
    }
    return table;
}

} // namespace

constexpr std::array<float, noiseValueCount> noiseValueTable = makeValueTable();
constexpr std::array<std::uint8_t, 256> noisePermutationTable = makePermutationTable();

} // namespace kelo
