// The uniform grid of a scatter cache: cells of at least the scatter radius
// over the scene box, so that the points within the radius of any position lie
// in the 27 cells around it.
#pragma once

#include "vorn/mi_types.h"

struct ScatterGrid {
    miVector origin;
    miInteger nx, ny, nz;
    miScalar cellSize;
};

namespace kelo {

// Most cells of a dense grid (every cell stored) and of a hashed one.
constexpr long long DENSE_SCATTER_CELL_LIMIT = 0x100000;
constexpr long long HASHED_SCATTER_CELL_LIMIT = 0x7FFFFFFE;

// Integer cell coordinates of a position.
struct ScatterCellCoordinates {
    long long x, y, z;
};

// The grid over the box with cells of the radius, grown by 1.1111112 until
// the cells fit the limit. False for a box or radius that is not finite, an
// inverted box, or a radius that is not positive.
bool sizeScatterGrid(const miVector& boxMin, const miVector& boxMax, miScalar radius, bool hashed,
                     ScatterGrid& grid);

long long scatterCellCount(const ScatterGrid& grid);

// The cell coordinates of a position, each clamped to [-2, n + 1] so that a
// far position stays far; false for a position that is not finite.
bool scatterCellOf(const ScatterGrid& grid, const miVector& position, ScatterCellCoordinates& cell);

// The same, clamped into the grid: where a point outside the box is filed.
bool scatterCellInside(const ScatterGrid& grid, const miVector& position, ScatterCellCoordinates& cell);

// Inline: both run for each of the 27 cells of every lookup.
inline bool isInsideGrid(const ScatterGrid& grid, const ScatterCellCoordinates& cell) {
    return cell.x >= 0 && cell.x < grid.nx && cell.y >= 0 && cell.y < grid.ny && cell.z >= 0 &&
           cell.z < grid.nz;
}

// (z ny + y) nx + x of a cell inside the grid.
inline long long scatterCellIndex(const ScatterGrid& grid, const ScatterCellCoordinates& cell) {
    return (cell.z * grid.ny + cell.y) * grid.nx + cell.x;
}

// The box of the cell with that index.
void scatterCellBox(const ScatterGrid& grid, long long index, miVector& lower, miVector& upper);

} // namespace kelo
