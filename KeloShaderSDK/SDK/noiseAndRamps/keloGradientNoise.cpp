// The gradient noise: a table of random unit vectors, built once per process,
// blended with smoothstep weights over the eight corners of a unit cell.
#include "kelo/keloNoise.h"

#include "foundation/keloAllocationTags.h"
#include "noiseAndRamps/keloNoiseLattice.h"
#include "noiseAndRamps/keloNoiseTables.h"
#include "services/keloRendererLock.h"

#include <atomic>
#include <cmath>

namespace {

constexpr int gradientCount = 65535;
constexpr double twoPi = 6.283185307179586476925286766559;

// Published only once every entry is written; read without a lock.
std::atomic<const miVector*> gradientTable{nullptr};

void fillGradients(miVector* gradients) {
    // The fixed seed, with r1 drawn before r2 for each entry, keeps the table repeatable; changing
    // the order of draws changes the noise.
    mi_srandom(1);
    for (int k = 0; k < gradientCount; ++k) {
        const double r1 = mi_random();
        const double r2 = mi_random();
        // A uniform z in [-1, 1] with a uniform angle about the z axis spreads the directions
        // evenly over the sphere.
        const auto z = static_cast<float>(1.0 - 2.0 * r1);
        // Rounding could push 1 - z * z just below 0, and the square root would then be NaN.
        const float rho = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
        const auto phi = static_cast<float>(r2 * twoPi);
        gradients[k] = miVector{std::cos(phi) * rho, std::sin(phi) * rho, z};
    }
}

int permuted(int a) {
    // The unsigned mask wraps negative cells as well: -1 reads entry 255.
    return kelo::noisePermutationTable[static_cast<unsigned>(a) & 255U];
}

int cornerHash(int x, int y, int z) {
    // Each lookup is masked, so the noise repeats every 256 cells along each axis.
    return permuted(permuted(permuted(z) + y) + x);
}

struct CellPosition {
    int cell;
    float offset; // in [0, 1)
    float fade;   // smoothstep of the offset
};

CellPosition cellPosition(float x) {
    // This limits the magnitude to 1e9 and turns NaN into 0, so the cast of the cell to int below
    // cannot overflow.
    x = kelo::noiseCoordinate(x);
    const float cell = std::floor(x);
    const float f = x - cell;
    // For x = -0.25 the cell is -1, the offset 0.75 and the fade 1.5 * 0.5625 = 0.84375. The fade
    // is flat at both ends, which hides the cell borders.
    return {static_cast<int>(cell), f, (3.0f - 2.0f * f) * f * f};
}

float cornerContribution(const miVector* gradients, const CellPosition (&p)[3], int dx, int dy, int dz) {
    const miVector& g = gradients[cornerHash(p[0].cell + dx, p[1].cell + dy, p[2].cell + dz)];
    // The dot product of the corner's gradient with the vector from that corner to the point; it
    // is 0 at the corner itself, so the noise is 0 at every lattice point.
    return g.x * (p[0].offset - dx) + g.y * (p[1].offset - dy) + g.z * (p[2].offset - dz);
}

float lerp(float a, float b, float w) {
    return a + w * (b - a);
}

} // namespace

void noise_gradient_init(miState* state) {
    if (state == nullptr) {
        return;
    }
    kelo::RendererLock lock(state->globalLock);
    // Tested under the lock, so that of several callers only the first builds a table and the
    // others leave it alone.
    if (gradientTable.load(std::memory_order_acquire) != nullptr) {
        return;
    }
    const kelo::AllocationTag& tag = kelo::allocationTags::gradientNoiseTable;
    auto* gradients =
        static_cast<miVector*>(mi_mem_int_allocate(tag.file, tag.line, gradientCount * sizeof(miVector)));
    // The table stays unpublished after a failed allocation: noise_gradient_3d keeps returning 0,
    // and a later call may try again.
    if (gradients == nullptr) {
        return;
    }
    fillGradients(gradients);
    gradientTable.store(gradients, std::memory_order_release);
}

float noise_gradient_3d(float x, float y, float z) {
    // Pairs with the release store in noise_gradient_init, so a non-null pointer implies that the
    // entries are visible to this thread.
    const miVector* gradients = gradientTable.load(std::memory_order_acquire);
    if (gradients == nullptr) {
        return 0.0f;
    }
    const CellPosition p[3] = {cellPosition(x), cellPosition(y), cellPosition(z)};
    float planes[2];
    for (int dz = 0; dz < 2; ++dz) {
        float edges[2];
        for (int dy = 0; dy < 2; ++dy) {
            edges[dy] = lerp(cornerContribution(gradients, p, 0, dy, dz),
                             cornerContribution(gradients, p, 1, dy, dz), p[0].fade);
        }
        planes[dz] = lerp(edges[0], edges[1], p[1].fade);
    }
    return lerp(planes[0], planes[1], p[2].fade);
}
