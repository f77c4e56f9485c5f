/*
 * Lays a uniform grid over a box and converts between positions, cell coordinates and cell
 * indices. Sizing starts with cells as wide as the radius and enlarges them until the cell count
 * fits the limit, so a cell never gets smaller than the radius. Both position lookups share one
 * clamping routine and differ just in how far outside the grid a result may lie.
 */
#include "scatter/keloScatterGrid.h"

#include <cmath>

namespace kelo {

namespace {

// The box is widened by this much on every side.
constexpr miScalar boxMargin = 1e-5f;
constexpr miScalar cellGrowth = 1.1111112f;

bool isFinite(const miVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Cells along an axis of that extent, or 0 when they alone exceed the limit.
long long cellsAlong(miScalar extent, miScalar cellSize, long long limit) {
    const miScalar quotient = extent / cellSize;
    // Written negated so that a NaN quotient also counts as too many. The test comes before the
    // cast, which would be undefined for a value too large for the integer.
    if (!(quotient < static_cast<miScalar>(limit))) {
        return 0;
    }
    // The extra cell takes in the remainder and the far edge: an extent of 2.5 cells gives 3, and
    // so does one of exactly 2.
    return static_cast<long long>(quotient) + 1;
}

// Truncation toward zero of the position's offset in cells, clamped to [lo, hi].
long long clampedCoordinate(miScalar offset, miScalar cellSize, long long lo, long long hi) {
    // The clamp compares floats and casts afterwards, so a huge offset cannot overflow the
    // integer.
    const miScalar cells = std::trunc(offset / cellSize);
    if (cells <= static_cast<miScalar>(lo)) {
        return lo;
    }
    return cells >= static_cast<miScalar>(hi) ? hi : static_cast<long long>(cells);
}

// With 10 cells and a margin of 2 the range is -2 to 11. The neighbours of -2 are -3 to -1 and
// those of 11 are 10 to 12, so a far position finds no cell in the grid. A margin of 0 files it in
// a border cell.
bool cellOf(const ScatterGrid& grid, const miVector& p, long long margin, ScatterCellCoordinates& cell) {
    if (!isFinite(p)) {
        return false;
    }
    const miScalar s = grid.cellSize;
    cell.x = clampedCoordinate(p.x - grid.origin.x, s, -margin, grid.nx - 1 + margin);
    cell.y = clampedCoordinate(p.y - grid.origin.y, s, -margin, grid.ny - 1 + margin);
    cell.z = clampedCoordinate(p.z - grid.origin.z, s, -margin, grid.nz - 1 + margin);
    return true;
}

} // namespace

bool sizeScatterGrid(const miVector& boxMin, const miVector& boxMax, miScalar radius, bool hashed,
                     ScatterGrid& grid) {
    if (!isFinite(boxMin) || !isFinite(boxMax) || !std::isfinite(radius) || !(radius > 0.0f) ||
        boxMax.x < boxMin.x || boxMax.y < boxMin.y || boxMax.z < boxMin.z) {
        return false;
    }
    const miVector origin{boxMin.x - boxMargin, boxMin.y - boxMargin, boxMin.z - boxMargin};
    const miVector extent{boxMax.x - origin.x + boxMargin, boxMax.y - origin.y + boxMargin,
                          boxMax.z - origin.z + boxMargin};
    // Finite corners can still lie so far apart that their difference overflows, and no finite
    // cell size would then end the loop below.
    if (!isFinite(extent)) {
        return false;
    }
    const long long limit = hashed ? HASHED_SCATTER_CELL_LIMIT : DENSE_SCATTER_CELL_LIMIT;
    miScalar cellSize = radius;
    for (;;) {
        const long long nx = cellsAlong(extent.x, cellSize, limit);
        const long long ny = cellsAlong(extent.y, cellSize, limit);
        const long long nz = cellsAlong(extent.z, cellSize, limit);
        // Dividing step by step tests nx ny nz <= limit without forming a product that could
        // overflow. For the dense limit of 1048576, 100 cells per axis leave 1 and fit; 102 per
        // axis leave 0, and the cells grow.
        if (nx > 0 && ny > 0 && nz > 0 && limit / nx / ny / nz != 0) {
            grid = {origin, static_cast<miInteger>(nx), static_cast<miInteger>(ny),
                    static_cast<miInteger>(nz), cellSize};
            return true;
        }
        cellSize *= cellGrowth;
    }
}

long long scatterCellCount(const ScatterGrid& grid) {
    return static_cast<long long>(grid.nx) * grid.ny * grid.nz;
}

bool scatterCellOf(const ScatterGrid& grid, const miVector& position, ScatterCellCoordinates& cell) {
    return cellOf(grid, position, 2, cell);
}

bool scatterCellInside(const ScatterGrid& grid, const miVector& position, ScatterCellCoordinates& cell) {
    return cellOf(grid, position, 0, cell);
}

void scatterCellBox(const ScatterGrid& grid, long long index, miVector& lower, miVector& upper) {
    // Undoes scatterCellIndex: with nx 4 and ny 3, index 17 gives x 1, y 1, z 1, and (1 * 3 + 1) *
    // 4 + 1 is 17 again.
    const long long x = index % grid.nx;
    const long long y = (index / grid.nx) % grid.ny;
    const long long z = index / grid.nx / grid.ny;
    const miScalar s = grid.cellSize;
    lower = {grid.origin.x + static_cast<miScalar>(x) * s, grid.origin.y + static_cast<miScalar>(y) * s,
             grid.origin.z + static_cast<miScalar>(z) * s};
    upper = {lower.x + s, lower.y + s, lower.z + s};
}

} // namespace kelo
