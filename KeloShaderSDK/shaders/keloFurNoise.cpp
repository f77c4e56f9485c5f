/*
 * Computes repeatable three-dimensional gradient noise from two file-wide tables, a shuffled list
 * of the indices 0 to 255 and a list of unit gradients. furNoiseInit fills both and must have
 * finished before furNoise is called, because sampling reads them without a lock. A sample splits
 * each coordinate into a lattice cell and offsets within it, picks a gradient for each of the
 * cell's eight corners through the permutation, and blends the eight dot products with smooth
 * weights. Cells are taken modulo 256, so the pattern repeats along each axis.
 */
#include "shaders/keloFurNoise.h"

#include "vorn/mi_shader_api.h"

#include <algorithm>
#include <cmath>

namespace kelo {

namespace {

constexpr int tableSide = 256;
// The doubled length lets furNoise add two indices without wrapping the sum: each is at most 255,
// so the largest subscript is 510.
constexpr int tableSize = 2 * tableSide + 2;
// Shifts coordinates down to -10000 into the positive range, where the truncating cast in
// latticeAxis rounds down as a cell index needs.
constexpr miScalar latticeOffset = 10000.0f;
// Coordinates beyond this are held at it, so that the lattice index fits an int.
constexpr miScalar largestCoordinate = 1.0e9f;

int furNoisePermutation[tableSize];
miVector furNoiseGradients[tableSize];

// A unit vector of the positive octant: draws inside the unit ball, never its
// centre (which has no direction).
miVector drawGradient() {
    // Rejecting points outside the ball keeps the directions even; normalising points of the whole
    // cube would crowd them towards its diagonal. About half the draws pass (pi / 6).
    for (;;) {
        const auto x = static_cast<miScalar>(mi_random());
        const auto y = static_cast<miScalar>(mi_random());
        const auto z = static_cast<miScalar>(mi_random());
        const miScalar squared = x * x + y * y + z * z;
        if (squared <= 1.0f && squared > 0.0f) {
            const miScalar size = std::sqrt(squared);
            return miVector{x / size, y / size, z / size};
        }
    }
}

int drawIndex() {
    // The mask holds the index within 0 to 255: a draw of exactly 1 would give 256, which wraps to
    // 0.
    return static_cast<int>(mi_random() * tableSide) & (tableSide - 1);
}

// The sequence of draws is part of the result: the gradients use the first numbers after the seed
// and the shuffle the next ones. An added, dropped or reordered draw changes the noise everywhere.
void buildTables() {
    mi_srandom(1);
    for (int i = 0; i < tableSide; ++i) {
        furNoiseGradients[i] = drawGradient();
    }
    for (int i = 0; i < tableSide; ++i) {
        furNoisePermutation[i] = i;
    }
    // Swaps alone keep each index present exactly once, whichever partner is drawn.
    for (int i = tableSide - 1; i > 0; --i) {
        std::swap(furNoisePermutation[i], furNoisePermutation[drawIndex()]);
    }
    // Must run upwards: the last two rounds read entries 256 and 257, which the first two rounds
    // have just written.
    for (int i = 0; i < tableSide + 2; ++i) {
        furNoisePermutation[tableSide + i] = furNoisePermutation[i];
        furNoiseGradients[tableSide + i] = furNoiseGradients[i];
    }
}

// One coordinate's lattice cell and its offsets from the cell's two corners.
struct LatticeAxis {
    int b0;
    int b1;
    miScalar r0;
    miScalar r1;
};

LatticeAxis latticeAxis(miScalar c) {
    miScalar s = c + latticeOffset;
    // NaN is caught first because clamp would let it through, and casting it to int is undefined.
    s = std::isnan(s) ? 0.0f : std::clamp(s, -largestCoordinate, largestCoordinate);
    const auto i = static_cast<int>(s);
    // For c = -0.25, s is 9999.75 and i is 9999, so b0 is 15, b1 is 16, r0 is 0.75 and r1 is
    // -0.25. Cell 255 has cell 0 as its upper neighbour.
    const int b0 = i & (tableSide - 1);
    const miScalar r0 = s - static_cast<miScalar>(i);
    return {b0, (b0 + 1) & (tableSide - 1), r0, r0 - 1.0f};
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so that neighbouring cells join
// without a crease.
miScalar fade(miScalar r) {
    return (3.0f - 2.0f * r) * r * r;
}

miScalar lerp(miScalar s, miScalar a, miScalar b) {
    return a + s * (b - a);
}

miScalar gradientDot(int index, miScalar x, miScalar y, miScalar z) {
    const miVector& g = furNoiseGradients[index];
    return g.x * x + g.y * y + g.z * z;
}

} // namespace

void furNoiseInit(miState* state) {
    // Without a state there is no lock to take, so the caller must see to it that no other thread
    // is building or sampling.
    if (state == nullptr) {
        buildTables();
        return;
    }
    mi_lock(state->globalLock);
    buildTables();
    mi_unlock(state->globalLock);
}

miScalar furNoise(miScalar x, miScalar y, miScalar z) {
    const LatticeAxis ax = latticeAxis(x);
    const LatticeAxis ay = latticeAxis(y);
    const LatticeAxis az = latticeAxis(z);
    const int* P = furNoisePermutation;
    const int p0 = P[ax.b0];
    const int p1 = P[ax.b1];
    // x and y are hashed in turn, one value for each of the four corner columns; z is then added
    // directly to select the gradient.
    const int q00 = P[p0 + ay.b0];
    const int q10 = P[p1 + ay.b0];
    const int q01 = P[p0 + ay.b1];
    const int q11 = P[p1 + ay.b1];
    const miScalar sx = fade(ax.r0);
    const miScalar sy = fade(ay.r0);
    const miScalar sz = fade(az.r0);
    // Blends the four corners of one z plane, along x and then along y. A corner on the upper side
    // of an axis takes r1, the offset measured from that corner.
    const auto layer = [&](int bz, miScalar rz) {
        const miScalar a =
            lerp(sx, gradientDot(q00 + bz, ax.r0, ay.r0, rz), gradientDot(q10 + bz, ax.r1, ay.r0, rz));
        const miScalar b =
            lerp(sx, gradientDot(q01 + bz, ax.r0, ay.r1, rz), gradientDot(q11 + bz, ax.r1, ay.r1, rz));
        return lerp(sy, a, b);
    };
    // At a lattice point the three weights are 0, which leaves one corner whose offsets are all 0,
    // hence the result 0.
    return 1.5f * lerp(sz, layer(az.b0, az.r0), layer(az.b1, az.r1));
}

} // namespace kelo
