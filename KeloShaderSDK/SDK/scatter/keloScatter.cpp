/*
 * Computes the scattered colour at a shading point as a weighted average of lit surface points
 * nearby, tinted by the scatter colour. compute_scatter first rules out the cases that give black,
 * then fetches the instance's cache, gathers from the cells around the point and normalises the
 * sum. The caches hang on a list owned by the caller, which destroy_scatter empties.
 */
#include "kelo/keloScatter.h"

#include "foundation/keloParameters.h"
#include "scatter/keloScatterCache.h"
#include "scatter/keloScatterCells.h"
#include "scatter/keloScatterLighting.h"
#include "services/keloReportedCount.h"

#include <cmath>

namespace {

using kelo::readParameterOr;

// Serves twice: for a single point's weight and for the total, which is later a divisor.
constexpr miScalar weightCut = 1e-5f;
// The exponential falloff reaches the weight cut at about the radius.
constexpr miScalar exponentialFalloffScale = 0.08686f;

// Expects 0 <= x <= r and r > 0. At x = r / 2 the codes 0 to 3 give 1, 0.5, 0.25 and about 0.003;
// another code gives 0, so no point counts and the result stays black.
miScalar falloffWeight(miInteger falloff, miScalar x, miScalar r) {
    switch (falloff) {
    case 0:
        return 1.0f;
    case 1:
        return 1.0f - x / r;
    case 2: {
        const miScalar w = 1.0f - x / r;
        return w * w;
    }
    case 3:
        return std::exp(-x / (r * exponentialFalloffScale));
    default:
        return 0.0f;
    }
}

// Scatter is off below density 1, at the depth limit, in a rendering mode that
// simplifies shading, and inside this thread's own scatter lighting.
bool isScatterOff(miState* state, miInteger density, miInteger limit) {
    // Widened before adding so that the sum cannot overflow. With a limit of 1, depth 0 scatters
    // and depth 1 does not.
    const long long depth = static_cast<long long>(state->reflectionLevel) + state->refractionLevel;
    miInteger answer = 0;
    miInteger mode = 0;
    // A mode that cannot be read leaves scatter on. The last test keeps lighting a point from
    // starting another gather inside this one.
    return density < 1 || depth >= limit || !mi_query(miQ_GEO_HAS_DATA, state, 0, &answer) ||
           (mi_query(miQ_RENDER_MODE, state, 0, &mode) && mode != 0) || kelo::isLightingScatterPoints();
}

// Holds colours already multiplied by their weights; they become an average only when
// compute_scatter divides by weight.
struct WeightedSum {
    miColor colour{0.0f, 0.0f, 0.0f, 0.0f};
    miScalar weight = 0.0f;
};

void addCellPoints(const kelo::LitScatterCell& cell, const miVector& p, miScalar r, miInteger falloff,
                   WeightedSum& sum) {
    for (const ScatterPoint* point = cell.first(); point != nullptr; point = point->next) {
        const miScalar dx = point->position.x - p.x;
        const miScalar dy = point->position.y - p.y;
        const miScalar dz = point->position.z - p.z;
        const miScalar squared = dx * dx + dy * dy + dz * dz;
        // The cells can hold points farther away than r. Comparing squares spares the root for
        // those, and keeps x within the range falloffWeight expects.
        if (squared > r * r) {
            continue;
        }
        const miScalar w = falloffWeight(falloff, std::sqrt(squared), r);
        if (w > weightCut) {
            sum.weight += w;
            sum.colour.r += w * point->colour.x;
            sum.colour.g += w * point->colour.y;
            sum.colour.b += w * point->colour.z;
        }
    }
}

// The weighted lit colours of the points within the cache's radius of p, from
// the 27 cells around it.
WeightedSum gatherNear(ScatterCache& cache, const miVector& p, miInteger falloff, miState* state,
                       const ScatterLightingParameters& lighting) {
    WeightedSum sum;
    kelo::ScatterCellCoordinates centre;
    // Without a cell for p the sum stays at weight 0, which the caller turns into black.
    if (!kelo::scatterCellOf(cache.grid, p, centre)) {
        return sum;
    }
    for (long long dx = -1; dx <= 1; ++dx) {
        for (long long dy = -1; dy <= 1; ++dy) {
            for (long long dz = -1; dz <= 1; ++dz) {
                const kelo::ScatterCellCoordinates cell{centre.x + dx, centre.y + dy, centre.z + dz};
                // At the edge of the grid some neighbours do not exist: a centre at x = 0 gives
                // -1, which is dropped here.
                if (kelo::isInsideGrid(cache.grid, cell)) {
                    const kelo::LitScatterCell points(cache, kelo::scatterCellIndex(cache.grid, cell), state,
                                                      lighting);
                    // Uses the radius stored in the cache, not the caller's, because the grid and
                    // the point spacing were made for that one.
                    addCellPoints(points, p, cache.radius, falloff, sum);
                }
            }
        }
    }
    return sum;
}

} // namespace

void compute_scatter(miColor* result, const miColor* scatterColor, const miScalar* scatterRadius,
                     const miInteger* scatterDensity, const miInteger* scatterFalloff,
                     const miInteger* scatterLimit, const miInteger* scatterBuckets, const miScalar* diffuse,
                     const miColor* color, const miScalar* translucence, const miScalar* translucenceFocus,
                     const miScalar* translucenceDepth, const miVector* normalInput,
                     const miColor* indirectInput, const miColor* indirectTint, miState* state,
                     ScatterCache** cacheList) {
    if (result == nullptr) {
        return;
    }
    *result = {0.0f, 0.0f, 0.0f, 0.0f};
    if (state == nullptr) {
        return;
    }
    const miScalar radius = readParameterOr(state, scatterRadius, 0.0f);
    // Written as a negation so that a NaN radius is turned away too.
    if (!(radius > 0.0f)) {
        return;
    }
    const miInteger density = kelo::reportedBoundedCount(state, kelo::scatterDensityLimit,
                                                         readParameterOr(state, scatterDensity, 0));
    if (isScatterOff(state, density, readParameterOr(state, scatterLimit, 0))) {
        return;
    }
    // Radius, density and buckets take effect only when the instance's cache is created; later
    // calls get the existing one whatever they pass.
    ScatterCache* cache =
        kelo::scatterCacheOf(cacheList, state, radius, density, readParameterOr(state, scatterBuckets, 0));
    if (cache == nullptr) {
        return;
    }
    // Passes the parameter pointers on unread, so calls that end above do not evaluate them.
    const ScatterLightingParameters lighting{diffuse,           color,       translucence,  translucenceFocus,
                                             translucenceDepth, normalInput, indirectInput, indirectTint};
    const WeightedSum sum =
        gatherNear(*cache, state->point, readParameterOr(state, scatterFalloff, 0), state, lighting);
    // Covers the case where no point contributed, and keeps the divisions below away from zero.
    if (!(sum.weight > weightCut)) {
        return;
    }
    const miColor tint = readParameterOr(state, scatterColor, miColor{0.0f, 0.0f, 0.0f, 0.0f});
    // Weights 0.5 and 0.25 on reds 1 and 0 give 0.5 / 0.75, about 0.67, times the tint. Alpha
    // keeps the 0 set at the start.
    result->r = sum.colour.r * tint.r / sum.weight;
    result->g = sum.colour.g * tint.g / sum.weight;
    result->b = sum.colour.b * tint.b / sum.weight;
}

void destroy_scatter(miState*, ScatterCache** cacheList) {
    kelo::destroyScatterCaches(cacheList);
}
