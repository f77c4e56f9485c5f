/*
 * Evaluates value noise by blending entries of one shared, read-only table, and also offers direct
 * table lookups and a small random generator. The lattice noises split each coordinate into a cell
 * and a position inside it, then blend three neighbours per axis, x first, then y, then z. The 4D
 * noise uses the same volume blend but replaces each stored value with one animated over time. The
 * random functions keep their state solely in the caller's seed.
 */
#include "kelo/keloNoise.h"

#include "noiseAndRamps/keloNoiseLattice.h"
#include "noiseAndRamps/keloNoiseTables.h"

#include <algorithm>
#include <cmath>

using kelo::LatticeIndices;
using kelo::latticeIndices;
using kelo::LatticePosition;
using kelo::latticePosition;
using kelo::noiseValueTable;
using kelo::quadraticBlend;
using kelo::quadraticHalfSlope;

namespace {

// The table index of a lattice point.
int latticeIndex(int ix, int iy, int iz = 0) {
    // x runs fastest. With 32 cells per side, point (1, 2, 3) is at 1 + 32 * (2 + 32 * 3) = 3137,
    // and wrapped indices stay below 32768.
    return ix + VORN_CUBE_SIDE * (iy + VORN_CUBE_SIDE * iz);
}

template <typename T> T storedValue(int index) {
    return static_cast<T>(noiseValueTable[static_cast<unsigned>(index)]);
}

// Blend along x of the three stored values of one lattice row.
template <typename T, typename PointValue>
T blendRow(const LatticeIndices& ix, int iy, int iz, T u, const PointValue& value) {
    return quadraticBlend(value(latticeIndex(ix.index[0], iy, iz)), value(latticeIndex(ix.index[1], iy, iz)),
                          value(latticeIndex(ix.index[2], iy, iz)), u);
}

// Tensor-product blend over the 27 lattice points around a position, the
// value of each point given by `value` (a table index to a T).
template <typename T, typename PointValue>
T blendVolume(const LatticePosition<T>& x, const LatticePosition<T>& y, const LatticePosition<T>& z,
              const PointValue& value) {
    // The wrapped indices join opposite sides of the lattice, so the noise tiles with each unit of
    // the coordinates. They also cover an offset that rounds up to exactly 32, which becomes cell
    // 0.
    const LatticeIndices ix = latticeIndices(x.cell);
    const LatticeIndices iy = latticeIndices(y.cell);
    const LatticeIndices iz = latticeIndices(z.cell);
    T planes[3];
    for (int k = 0; k < 3; ++k) {
        T rows[3];
        for (int j = 0; j < 3; ++j) {
            rows[j] = blendRow(ix, iy.index[j], iz.index[k], x.u, value);
        }
        planes[k] = quadraticBlend(rows[0], rows[1], rows[2], y.u);
    }
    return quadraticBlend(planes[0], planes[1], planes[2], z.u);
}

constexpr miInteger maxTimeCells = 60000;
constexpr float timeKeyScale = 21568.16f;

float fraction(float v) {
    // Truncation goes towards zero, so a negative value keeps its sign: -1.25 gives -0.25.
    return v - std::trunc(v);
}

// Where t falls among `cells` time cells per unit.
LatticePosition<float> timeCell(double t, miInteger cells) {
    t = kelo::noiseCoordinate(t);
    // Only the part of t above its floor counts, so time repeats every unit. With 10 cells, t =
    // 2.25 gives f = 2.5, hence cell 2 and u = 0.5; with 0 cells time has no effect.
    const auto f = static_cast<float>((t - std::floor(t)) * cells);
    const int cell = static_cast<int>(f);
    return {cell, f - static_cast<float>(cell)};
}

// A linear congruential step modulo 65536, written back to the caller's seed. Seed 0 becomes
// 13849. Unsigned overflow does no harm because only the low 16 bits are kept.
miUint advance(miUint* seed) {
    *seed = (*seed * 25173U + 13849U) & 0xFFFFU;
    return *seed;
}

} // namespace

double noise_drand(miUint* seed) {
    // The divisor is the largest seed, so the result lies in [0, 1] with 1 included. Code that
    // scales it to an array index must allow for that.
    return seed != nullptr ? advance(seed) / 65535.0 : 0.0;
}

float noise_frand(miUint* seed) {
    return seed != nullptr ? static_cast<float>(advance(seed)) / 65535.0f : 0.0f;
}

float noise_scalar_1d(double x) {
    // The older lattice rule: the first cell of each unit continues cell 1
    // backwards, and the indices are not wrapped.
    const float f = kelo::latticeOffset(static_cast<float>(x));
    // Cell 0 would read index -1. An offset of 0.25 therefore uses cell 1 with u = -0.75.
    const int cell = f < 1.0f ? 1 : static_cast<int>(f);
    const float u = f - static_cast<float>(cell);
    return quadraticBlend(storedValue<float>(cell - 1), storedValue<float>(cell),
                          storedValue<float>(cell + 1), u) *
           0.25f;
}

float noise_scalar_2d(double x, double y) {
    // Narrowed to float before the offset is taken, so large coordinates lose precision here that
    // noise_vector_2d keeps by working in double.
    const auto px = latticePosition<float>(static_cast<float>(x));
    const auto py = latticePosition<float>(static_cast<float>(y));
    const LatticeIndices ix = latticeIndices(px.cell);
    const LatticeIndices iy = latticeIndices(py.cell);
    float rows[3];
    for (int j = 0; j < 3; ++j) {
        rows[j] = blendRow(ix, iy.index[j], 0, px.u, storedValue<float>);
    }
    // Each quadraticBlend returns twice its spline; 0.25 cancels the two doublings.
    return quadraticBlend(rows[0], rows[1], rows[2], py.u) * 0.25f;
}

miVector* noise_vector_2d(miVector* result, double x, double y) {
    if (result == nullptr) {
        return result;
    }
    const auto px = latticePosition<double>(x);
    const auto py = latticePosition<double>(y);
    const LatticeIndices ix = latticeIndices(px.cell);
    const LatticeIndices iy = latticeIndices(py.cell);
    double rows[3];
    double slopes[3];
    for (int j = 0; j < 3; ++j) {
        const double a = storedValue<double>(latticeIndex(ix.index[0], iy.index[j]));
        const double b = storedValue<double>(latticeIndex(ix.index[1], iy.index[j]));
        const double c = storedValue<double>(latticeIndex(ix.index[2], iy.index[j]));
        rows[j] = quadraticBlend(a, b, c, px.u);
        // Value and x slope of a row come from the same three entries, so one pass over the rows
        // serves all three results.
        slopes[j] = quadraticHalfSlope(a, b, c, px.u);
    }
    // x and y are each a half slope in one direction blended in the other, which makes them twice
    // the spline's slope per lattice cell. Only z, the noise value, is scaled by 0.25.
    result->x = static_cast<float>(quadraticBlend(slopes[0], slopes[1], slopes[2], py.u));
    result->y = static_cast<float>(quadraticHalfSlope(rows[0], rows[1], rows[2], py.u));
    result->z = static_cast<float>(quadraticBlend(rows[0], rows[1], rows[2], py.u) * 0.25);
    return result;
}

float noise_scalar_3d(double x, double y, double z) {
    // The offsets are taken in double and only then narrowed to float; 0.125 cancels the doublings
    // of the three axes.
    return blendVolume(latticePosition<float>(x), latticePosition<float>(y), latticePosition<float>(z),
                       storedValue<float>) *
           0.125f;
}

float noise_scalar_4d(double x, double y, double z, double t, miInteger period) {
    // A negative period would index below the table: it counts as 0.
    const LatticePosition<float> time = timeCell(t, std::clamp(period, 0, maxTimeCells));
    float keys[3];
    for (int j = 0; j < 3; ++j) {
        // One key for each of three neighbouring time cells; they are the same for all lattice
        // points, so they are worked out once before the volume blend.
        keys[j] = (storedValue<float>(time.cell + j) + 1.0f) * timeKeyScale;
    }
    const auto animated = [&keys, &time](int index) {
        const float w = storedValue<float>(index) + 2.0f;
        // Multiplying by a key and keeping the fraction scrambles the point's stored value
        // differently for each time cell; blending the three fractions makes the change over time
        // smooth.
        return quadraticBlend(fraction(w * keys[0]), fraction(w * keys[1]), fraction(w * keys[2]), time.u);
    };
    // The time blend adds a fourth doubling that 0.125 does not cancel, so fractions in [0, 1)
    // give values in [0, 2), and subtracting 1 centres them on 0.
    return blendVolume(latticePosition<float>(x), latticePosition<float>(y), latticePosition<float>(z),
                       animated) *
               0.125f -
           1.0f;
}

double noise_table_scalar(miInteger i) {
    // Negative indices mirror positive ones, so -3 reads entry 3. Negating as unsigned stays
    // defined for the most negative integer too.
    miUint n = i < 0 ? 0U - static_cast<miUint>(i) : static_cast<miUint>(i);
    if (n >= 65535U) {
        // Index 65535 wraps to 0, so the last entry read is 65534.
        n %= 65535U;
    }
    return storedValue<double>(static_cast<int>(n));
}

miVector* noise_table_vector(miVector* result, miInteger i) {
    if (result == nullptr) {
        return result;
    }
    // Indices inside the table are kept as they are; the others wrap unsigned.
    const auto entry = [i](miUint j) {
        // Each component wraps on its own: i = 65534 reads entries 65534, 0 and 1. Negative
        // indices are not mirrored here as they are in noise_table_scalar.
        return storedValue<float>(static_cast<int>((static_cast<miUint>(i) + j) % 65535U));
    };
    result->x = entry(0);
    result->y = entry(1);
    result->z = entry(2);
    return result;
}
