#include "scatter/keloScatterCells.h"

#include "scatter/keloScatterHolders.h"
#include "scatter/keloScatterSampling.h"
#include "vorn/mi_shader_api.h"

#include <new>
#include <optional>

namespace kelo {

namespace {

// Cells a thread takes to light at a time.
constexpr long long cellsPerChunk = 64;

// Wakes the threads waiting for a cell; the cells' lit flags are already set.
void announceLitCells(ScatterCache& cache) {
    { const WaitLock::Held held(cache.cellsLit); }
    cache.cellsLit.wakeAll();
}

void waitUntilLit(ScatterCache& cache, const ScatterCell& cell) {
    WaitLock::Held held(cache.cellsLit);
    while (cell.lit.load(std::memory_order_acquire) == 0) {
        held.wait();
    }
}

// Lights the next chunk of cells no thread has taken yet; false when none is left.
bool lightNextCells(ScatterCache& cache, miState* state, const ScatterLightingParameters& lighting) {
    const long long cells = scatterCellCount(cache.grid);
    if (cache.nextUnlitCell.load(std::memory_order_relaxed) >= cells) {
        return false;
    }
    const long long first = cache.nextUnlitCell.fetch_add(cellsPerChunk, std::memory_order_relaxed);
    if (first >= cells) {
        return false;
    }
    // Made once the chunk has a point: most cells of a grid over a surface are empty.
    std::optional<InstanceSurface> surface;
    for (long long c = first; c < first + cellsPerChunk && c < cells; ++c) {
        ScatterCell& cell = cache.cells[c];
        if (cell.first != nullptr) {
            if (!surface) {
                surface.emplace(state->instance);
            }
            lightScatterList(cell.first, state, *surface, lighting);
        }
        cell.lit.store(1, std::memory_order_release);
    }
    if (surface) {
        announceLitCells(cache);
    }
    return true;
}

const ScatterPoint* denseCell(ScatterCache& cache, long long index, miState* state,
                              const ScatterLightingParameters& lighting) {
    if (!cache.densePoints.isDone()) {
        cache.densePoints.join(cache, state);
    }
    ScatterCell& cell = cache.cells[index];
    if (cell.first == nullptr) {
        return nullptr;
    }
    // Light cells with the other threads until this one is lit; once every
    // cell is taken, wait for the thread that has this one.
    while (cell.lit.load(std::memory_order_acquire) == 0) {
        if (!lightNextCells(cache, state, lighting)) {
            waitUntilLit(cache, cell);
        }
    }
    return cell.first;
}

bool isStrictlyInside(const miVector& p, const miVector& lower, const miVector& upper) {
    return p.x > lower.x && p.x < upper.x && p.y > lower.y && p.y < upper.y && p.z > lower.z && p.z < upper.z;
}

void emptyBucket(ScatterCache& cache, ScatterCell& bucket) {
    miMemblk pool = cache.pointPool.load(std::memory_order_relaxed);
    for (ScatterPoint* point = bucket.first; point != nullptr;) {
        ScatterPoint* next = point->next;
        mi_mem_blkrelease(pool, point);
        point = next;
    }
    bucket.first = nullptr;
    bucket.key = 0;
}

void lightBucket(ScatterCell& bucket, miState* state, const ScatterLightingParameters& lighting) {
    ScatterLightingQueue queue{};
    queue.batchSize = SCATTER_BATCH_SIZE;
    mi_init_lock(&queue.lock);
    startScatterQueue(queue, bucket.first);
    lightScatterQueue(queue, state, lighting);
    mi_delete_lock(&queue.lock);
}

// Fills the bucket with the lit points that lie inside the cell; the caller
// holds the bucket as its writer.
void refillBucket(ScatterCache& cache, ScatterCell& bucket, long long index, miState* state,
                  const ScatterLightingParameters& lighting) {
    emptyBucket(cache, bucket);
    miVector lower, upper;
    scatterCellBox(cache.grid, index, lower, upper);
    miMemblk pool = cache.pointPool.load(std::memory_order_relaxed);
    {
        const InstanceSurface surface(state->instance);
        SurfacePointSampler sampler(state, surface, scatterAreaPerPoint(cache));
        SurfaceSample sample;
        while (sampler.next(sample)) {
            if (!isStrictlyInside(sample.position, lower, upper)) {
                continue;
            }
            void* block = mi_mem_blkallocate(pool);
            if (block == nullptr) {
                break;
            }
            bucket.first = newScatterPoint(block, sample, bucket.first);
        }
    }
    lightBucket(bucket, state, lighting);
    bucket.key = static_cast<miInteger>(index + 1);
}

const ScatterPoint* hashedCell(ScatterCache& cache, long long index, miState* state,
                               const ScatterLightingParameters& lighting, miInteger& heldBucket) {
    const auto bucketIndex = static_cast<miInteger>(index % cache.bucketCount);
    ScatterCell& bucket = cache.cells[bucketIndex];
    const auto key = static_cast<miInteger>(index + 1);
    holdBucket(cache, bucketIndex, BucketHold::reader);
    if (bucket.key != key) {
        releaseBucket(cache, bucketIndex, BucketHold::reader);
        holdBucket(cache, bucketIndex, BucketHold::writer);
        if (bucket.key != key) {
            refillBucket(cache, bucket, index, state, lighting);
        }
        downgradeBucket(cache, bucketIndex);
    }
    heldBucket = bucketIndex;
    return bucket.first;
}

} // namespace

LitScatterCell::LitScatterCell(ScatterCache& cache, long long index, miState* state,
                               const ScatterLightingParameters& lighting)
    : cache_(cache) {
    first_ = cache.bucketCount == 0 ? denseCell(cache, index, state, lighting)
                                    : hashedCell(cache, index, state, lighting, heldBucket_);
}

LitScatterCell::~LitScatterCell() {
    if (heldBucket_ >= 0) {
        releaseBucket(cache_, heldBucket_, BucketHold::reader);
    }
}

} // namespace kelo
