// The lattice arithmetic shared by the value noises: where a coordinate falls
// on the lattice of VORN_CUBE_SIDE cells per unit, and the quadratic B-spline
// blend of three neighbouring lattice values.
#pragma once

#include "kelo/keloConstants.h"

#include <cmath>

namespace kelo {

// Coordinates beyond this magnitude, and NaN, count as 0.
constexpr double noiseCoordinateLimit = 1e9;

template <typename T> T noiseCoordinate(T x) {
    return x >= T(-noiseCoordinateLimit) && x <= T(noiseCoordinateLimit) ? x : T(0);
}

// Position within the unit, in lattice cells: x - floor(x) scaled to [0, 32].
template <typename T> T latticeOffset(T x) {
    x = noiseCoordinate(x);
    return (x - std::floor(x)) * static_cast<T>(VORN_CUBE_SIDE);
}

// A coordinate on the lattice: its cell and the position u in [0, 1) inside it.
template <typename T> struct LatticePosition {
    int cell;
    T u;
};

// The offset is formed in Precise and the cell position continues in Work.
template <typename Work, typename Precise> LatticePosition<Work> latticePosition(Precise x) {
    const auto f = static_cast<Work>(latticeOffset(x));
    const int cell = static_cast<int>(f);
    return {cell, f - static_cast<Work>(cell)};
}

// Indices of the three lattice values around a cell, wrapped to 0..31.
struct LatticeIndices {
    int index[3];
};

inline LatticeIndices latticeIndices(int cell) {
    const int mask = VORN_CUBE_SIDE - 1;
    return {{(cell - 1) & mask, cell & mask, (cell + 1) & mask}};
}

// Twice the uniform quadratic B-spline over a, b, c at u: (a + b) / 2 at u = 0,
// (b + c) / 2 at u = 1.
template <typename T> T quadraticBlend(T a, T b, T c, T u) {
    return ((a - T(2) * b + c) * u - T(2) * (a - b)) * u + a + b;
}

// Half the slope of quadraticBlend with respect to u.
template <typename T> T quadraticHalfSlope(T a, T b, T c, T u) {
    return (a - T(2) * b + c) * u - a + b;
}

} // namespace kelo
