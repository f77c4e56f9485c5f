/*
 * Creates, finds and destroys the scatter caches, one per instance, kept in a linked list. Lookups
 * walk the list without a lock; a miss takes the shader's lock, searches again and puts a new
 * cache at the head. A cache is either dense, with a cell per grid cell, or hashed, with a bounded
 * number of buckets and a pool for its points. Destruction takes no lock, so it must not overlap
 * with any use of the list.
 */
#include "scatter/keloScatterCache.h"

#include "services/keloRendererLock.h"
#include "vorn/mi_shader_api.h"

#include <algorithm>
#include <memory>
#include <new>

namespace kelo {

namespace {

constexpr double pi = 3.14159265358979323846;

// More buckets than a dense grid has cells buy nothing but memory.
constexpr long long maxBuckets = DENSE_SCATTER_CELL_LIMIT;

// The list is read without a lock: its head is published with release order
// once the new cache is complete.
ScatterCache* listHead(ScatterCache* const* list) {
    return __atomic_load_n(list, __ATOMIC_ACQUIRE);
}

void publishHead(ScatterCache** list, ScatterCache* head) {
    __atomic_store_n(list, head, __ATOMIC_RELEASE);
}

// The walk needs no lock because a cache's instance and next are set before it is published and
// are not changed here afterwards.
ScatterCache* findCache(ScatterCache* cache, miTag instance) {
    while (cache != nullptr && cache->instance != instance) {
        cache = cache->next;
    }
    return cache;
}

bool sceneBox(miState* state, miVector& lower, miVector& upper) {
    return mi_query(miQ_SCENE_BBOX_MIN, state, 0, &lower) && mi_query(miQ_SCENE_BBOX_MAX, state, 0, &upper);
}

// Also takes a half-built cache from createCache, hence the null tests. The object was made by
// placement new, so its destructor is called by hand, after its pointers have been read and before
// its memory goes back.
void destroyCache(ScatterCache* cache) {
    if (miMemblk points = cache->pointPool.load(std::memory_order_relaxed)) {
        mi_mem_blkdelete(points);
    }
    if (cache->holders != nullptr) {
        mi_mem_int_release(__FILE__, __LINE__, cache->holders);
    }
    if (cache->cells != nullptr) {
        mi_mem_int_release(__FILE__, __LINE__, cache->cells);
    }
    cache->~ScatterCache();
    mi_mem_int_release(__FILE__, __LINE__, cache);
}

ScatterCell* allocateCells(long long count) {
    void* memory = mi_mem_int_allocate(__FILE__, __LINE__, static_cast<size_t>(count) * sizeof(ScatterCell));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* cells = static_cast<ScatterCell*>(memory);
    // Raw memory holds no valid list heads; value construction puts each cell in its initial state
    // before points are prepended.
    std::uninitialized_value_construct_n(cells, count);
    return cells;
}

// The hashed cache's buckets, holder list and point pool; false when one cannot be made.
bool makeBuckets(ScatterCache& cache, long long buckets) {
    cache.bucketCount = static_cast<miInteger>(buckets);
    cache.holders = static_cast<miInteger*>(
        mi_mem_int_allocate(__FILE__, __LINE__, SCATTER_HOLDER_ROOM * sizeof(miInteger)));
    cache.cells = allocateCells(buckets);
    cache.pointPool.store(mi_mem_int_blkcreate(__FILE__, __LINE__, sizeof(ScatterPoint)),
                          std::memory_order_relaxed);
    // Tested only after each part was attempted; on false the caller hands what was made to
    // destroyCache.
    return cache.holders != nullptr && cache.cells != nullptr &&
           cache.pointPool.load(std::memory_order_relaxed) != nullptr;
}

// A cache over the scene box, or null when the box cannot be had, the bucket
// count is negative or memory runs out.
ScatterCache* createCache(miState* state, miScalar radius, miInteger density, miInteger buckets) {
    miVector lower{}, upper{};
    ScatterGrid grid{};
    // A bucket count of 0 asks for a dense cache; the grid is told which kind it is sized for.
    if (buckets < 0 || !sceneBox(state, lower, upper) ||
        !sizeScatterGrid(lower, upper, radius, buckets != 0, grid)) {
        return nullptr;
    }
    void* memory = mi_mem_int_allocate(__FILE__, __LINE__, sizeof(ScatterCache));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* cache = new (memory) ScatterCache();
    cache->grid = grid;
    cache->radius = radius;
    cache->pointsPerDisc = density;
    const long long cells = scatterCellCount(grid);
    // The smallest of the three bounds wins: 1000 buckets asked for over a grid of 200 cells give
    // 200.
    const bool made = buckets == 0 ? (cache->cells = allocateCells(cells)) != nullptr
                                   : makeBuckets(*cache, std::min<long long>({buckets, cells, maxBuckets}));
    if (!made) {
        destroyCache(cache);
        return nullptr;
    }
    return cache;
}

} // namespace

ScatterCache* scatterCacheOf(ScatterCache** list, miState* state, miScalar radius, miInteger density,
                             miInteger buckets) {
    if (list == nullptr) {
        return nullptr;
    }
    const miTag instance = state->instance;
    if (ScatterCache* cache = findCache(listHead(list), instance)) {
        return cache;
    }
    miLock shaderLock = nullptr;
    if (!mi_query(miQ_FUNC_LOCK, state, 0, &shaderLock) || shaderLock == nullptr) {
        return nullptr;
    }
    RendererLock held(shaderLock);
    // Read again under the lock, since another thread may have published this instance's cache
    // between the first search and here; without this an instance could get two.
    ScatterCache* head = listHead(list);
    if (ScatterCache* cache = findCache(head, instance)) {
        return cache;
    }
    ScatterCache* cache = createCache(state, radius, density, buckets);
    // A failed creation is not recorded, so the next call for this instance tries again.
    if (cache != nullptr) {
        cache->instance = instance;
        cache->next = head;
        // Comes last: from here on other threads can reach the cache without the lock.
        publishHead(list, cache);
    }
    return cache;
}

// The block must have room and alignment for a ScatterPoint and stays the property of its array or
// pool. The dense scatter passes null for next and links the point later.
ScatterPoint* newScatterPoint(void* block, const SurfaceSample& sample, ScatterPoint* next) {
    auto* point = new (block) ScatterPoint;
    point->position = sample.position;
    point->surface = {sample.b1, sample.b2, sample.triangle};
    point->next = next;
    return point;
}

// The disc's area divided by its points: radius 2 and 10 points give 12.57 / 10, about 1.26. The
// density must be at least 1, which compute_scatter checks before it asks for a cache.
miScalar scatterAreaPerPoint(const ScatterCache& cache) {
    return static_cast<miScalar>(pi) * cache.radius * cache.radius /
           static_cast<miScalar>(cache.pointsPerDisc);
}

void destroyScatterCaches(ScatterCache** list) {
    if (list == nullptr) {
        return;
    }
    for (ScatterCache* cache = listHead(list); cache != nullptr;) {
        // Read before the cache that holds it is destroyed.
        ScatterCache* next = cache->next;
        destroyCache(cache);
        cache = next;
    }
    // Leaves an empty list, so a second call finds nothing to destroy.
    publishHead(list, nullptr);
}

} // namespace kelo
