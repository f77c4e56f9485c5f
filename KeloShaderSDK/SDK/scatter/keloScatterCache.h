// The scatter cache of one material object and instance, and the material
// object's list of them. A dense cache (bucketCount 0) keeps every cell of its
// grid, its surface scattered and its cells lit by every thread that needs
// one, a chunk at a time; a hashed one keeps bucketCount buckets, each holding
// the points of one grid cell at a time. Fields read without a lock are atomic.
#pragma once

#include "scatter/keloDenseSurfaceScatter.h"
#include "scatter/keloScatterGrid.h"
#include "scatter/keloScatterSampling.h"
#include "scatter/keloWaitLock.h"
#include "vorn/mi_state.h"

#include <atomic>

// Where on which triangle a point lies, until it is lit.
struct ScatterSurfacePosition {
    miScalar b1;
    miScalar b2;
    miUint triangle; // numbered across the instance's boxes
};

// A 32-byte block of the cache's point pool.
struct ScatterPoint {
    miVector position; // world space
    union {
        ScatterSurfacePosition surface; // before lighting
        miVector colour;                // after lighting
    };
    ScatterPoint* next; // next point of the same cell
};

struct ScatterCell {
    miInteger key;              // hashed: index + 1 of the grid cell the bucket holds, 0 none
    std::atomic<miInteger> lit; // dense: the points are lit and their colours final
    ScatterPoint* first;
};

// Points waiting to be lit, handed out in batches.
struct ScatterLightingQueue {
    miLock lock; // guards the fields below
    miInteger batchesInProgress;
    miInteger batchSize;
    ScatterPoint* next; // the next unlit point
};

struct ScatterCache {
    kelo::WaitLock holdersLock;            // hashed: the holder list; woken when a hold ends
    kelo::DenseSurfaceScatter densePoints; // dense: the points, scattered on first use
    std::atomic<long long> nextUnlitCell;  // dense: the first cell no thread has taken to light
    kelo::WaitLock cellsLit;               // dense: wakes the threads waiting for a cell
    ScatterGrid grid;
    ScatterCell* cells;              // dense: one per grid cell; hashed: one per bucket
    std::atomic<miMemblk> pointPool; // hashed: pool of ScatterPoint blocks
    miInteger bucketCount;           // 0: dense
    miInteger holderCount;           // hashed: entries of the holder list
    miInteger* holders;              // +(b + 1) for a reader of bucket b, -(b + 1) for its writer
    miScalar radius;
    miInteger pointsPerDisc; // points per area pi radius^2
    miTag instance;          // the key
    ScatterCache* next;
};

static_assert(sizeof(ScatterPoint) == 32, "scatter points are 32-byte pool blocks");
static_assert(sizeof(ScatterCell) == 16, "scatter cells are 16 bytes");

namespace kelo {

constexpr miInteger SCATTER_BATCH_SIZE = 16;
// Room of the holder list: one entry per thread holding a bucket.
constexpr miInteger SCATTER_HOLDER_ROOM = 96;

// The cache of the state's instance in the list, made and linked in front when
// there is none yet; null without a list, without the shader's lock or when
// the cache cannot be made.
ScatterCache* scatterCacheOf(ScatterCache** list, miState* state, miScalar radius, miInteger density,
                             miInteger buckets);

// Frees every cache of the list (with their points) and empties it.
void destroyScatterCaches(ScatterCache** list);

// An unlit point made in a pool block from the sample, in front of next.
ScatterPoint* newScatterPoint(void* block, const SurfaceSample& sample, ScatterPoint* next);

// The surface area each point of the cache stands for: pi radius^2 / density.
miScalar scatterAreaPerPoint(const ScatterCache& cache);

} // namespace kelo
