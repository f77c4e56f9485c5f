#include "quasi_random_sampler.h"

#include "sample_hash.h"

#include <array>
#include <utility>

namespace vorn::host {

namespace {

constexpr miUint primes[maxSampleDimension] = {2,  3,  5,  7,   11,  13,  17,  19,  23,  29, 31,
                                               37, 41, 43, 47,  53,  59,  61,  67,  71,  73, 79,
                                               83, 89, 97, 101, 103, 107, 109, 113, 127, 131};

// The radical inverse of n in the base: digits mirrored behind the point, in
// [0, 1). The base is a constant so that the digit divisions become multiplications.
template <miUint base> double radicalInverse(unsigned long long n) {
    constexpr double inverseBase = 1.0 / base;
    double factor = inverseBase;
    double value = 0.0;
    while (n > 0) {
        value += static_cast<double>(n % base) * factor;
        n /= base;
        factor *= inverseBase;
    }
    return value;
}

using RadicalInverse = double (*)(unsigned long long);

template <size_t... d>
constexpr std::array<RadicalInverse, sizeof...(d)> inverses(std::index_sequence<d...>) {
    return {&radicalInverse<primes[d]>...};
}

// The radical inverse of each dimension's prime.
constexpr std::array<RadicalInverse, maxSampleDimension> radicalInverses =
    inverses(std::make_index_sequence<maxSampleDimension>());

// Each eye sample's points shifted on the torus by offsets of its own, per dimension: the
// stretches of neighbouring samples share most leading digits, so unshifted they would place
// their points almost alike, a pattern that shows as structured noise. A shift keeps the
// spread of the points within one sample's stretch.
void rotate(double* samples, miUint dimension, uint32_t sampleNumber) {
    for (miUint d = 0; d < dimension; ++d) {
        const double shifted = samples[d] + hashToUnit(sampleNumber, d, SampleSalt::sequence);
        samples[d] = shifted < 1.0 ? shifted : shifted - 1.0;
    }
}

} // namespace

bool quasiRandomSample(double* samples, miInteger* instance, const miState* state, miUint dimension,
                       const miUint* count) {
    if (samples == nullptr || instance == nullptr || dimension == 0 || dimension > maxSampleDimension ||
        *instance < 0) {
        return false;
    }
    if (count != nullptr && static_cast<miUint>(*instance) >= *count) {
        return false;
    }
    // Each eye sample takes its own stretch of the sequence.
    const unsigned long long sampleOffset =
        state != nullptr && state->sampleNumber > 0
            ? static_cast<unsigned long long>(state->sampleNumber) * 4096ULL
            : 0ULL;
    const unsigned long long index = sampleOffset + static_cast<unsigned long long>(*instance) + 1ULL;
    for (miUint d = 0; d < dimension; ++d) {
        samples[d] = radicalInverses[d](index);
    }
    if (sampleOffset != 0) {
        rotate(samples, dimension, static_cast<uint32_t>(state->sampleNumber));
    }
    ++*instance;
    return true;
}

} // namespace vorn::host
