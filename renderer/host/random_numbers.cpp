#include "random_numbers.h"

namespace vorn::host {

namespace {

constexpr uint64_t defaultState = 0x853c49e6748fea9bULL;

// splitmix64: a small, well-mixed generator; the sequence depends only on the seed.
uint64_t advance(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

double RandomNumbers::next() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<double>(advance(state_) >> 11) * 0x1.0p-53;
}

void RandomNumbers::seed(long seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = defaultState ^ static_cast<uint64_t>(seed);
}

} // namespace vorn::host
