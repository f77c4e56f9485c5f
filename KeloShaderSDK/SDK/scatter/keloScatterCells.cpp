#include "scatter/keloScatterCells.h"

#include "scatter/keloScatterHolders.h"
#include "scatter/keloScatterSampling.h"
#include "services/keloRendererLock.h"
#include "vorn/mi_shader_api.h"

#include <new>
#include <thread>

namespace kelo {

namespace {

constexpr double pi = 3.14159265358979323846;

miScalar areaPerPoint(const ScatterCache& cache) {
    return static_cast<miScalar>(pi) * cache.radius * cache.radius /
           static_cast<miScalar>(cache.pointsPerDisc);
}

ScatterPoint* newPoint(void* block, const SurfaceSample& sample, ScatterPoint* next) {
    auto* point = new (block) ScatterPoint;
    point->position = sample.position;
    point->surface = {sample.b1, sample.b2, sample.triangle};
    point->next = next;
    return point;
}

// Scatters points over the whole surface, each filed in the cell it lies in
// (the nearest cell for one outside the scene box), then publishes the pool.
// Runs under the cache lock.
void scatterSurface(ScatterCache& cache, miState* state) {
    miMemblk pool = mi_mem_int_blkcreate(__FILE__, __LINE__, sizeof(ScatterPoint));
    if (pool == nullptr) {
        return;
    }
    const InstanceSurface surface(state->instance);
    SurfacePointSampler sampler(state, surface, areaPerPoint(cache));
    SurfaceSample sample;
    while (sampler.next(sample)) {
        ScatterCellCoordinates coordinates;
        if (!scatterCellInside(cache.grid, sample.position, coordinates)) {
            continue;
        }
        void* block = mi_mem_blkfallocate(pool);
        if (block == nullptr) {
            break;
        }
        ScatterCell& cell = cache.cells[scatterCellIndex(cache.grid, coordinates)];
        cell.first = newPoint(block, sample, cell.first);
    }
    cache.pointPool.store(pool, std::memory_order_release);
}

// Cells a thread takes to light at a time.
constexpr long long cellsPerChunk = 64;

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
    for (long long c = first; c < first + cellsPerChunk && c < cells; ++c) {
        ScatterCell& cell = cache.cells[c];
        lightScatterList(cell.first, state, lighting);
        cell.lit.store(1, std::memory_order_release);
    }
    return true;
}

const ScatterPoint* denseCell(ScatterCache& cache, long long index, miState* state,
                              const ScatterLightingParameters& lighting) {
    if (cache.pointPool.load(std::memory_order_acquire) == nullptr) {
        RendererLock held(cache.lock);
        if (cache.pointPool.load(std::memory_order_relaxed) == nullptr) {
            scatterSurface(cache, state);
        }
    }
    ScatterCell& cell = cache.cells[index];
    if (cell.first == nullptr) {
        return nullptr;
    }
    // Light cells with the other threads until this one is lit; once every
    // cell is taken, wait for the thread that has this one.
    while (cell.lit.load(std::memory_order_acquire) == 0) {
        if (!lightNextCells(cache, state, lighting)) {
            std::this_thread::yield();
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
        SurfacePointSampler sampler(state, surface, areaPerPoint(cache));
        SurfaceSample sample;
        while (sampler.next(sample)) {
            if (!isStrictlyInside(sample.position, lower, upper)) {
                continue;
            }
            void* block = mi_mem_blkallocate(pool);
            if (block == nullptr) {
                break;
            }
            bucket.first = newPoint(block, sample, bucket.first);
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
