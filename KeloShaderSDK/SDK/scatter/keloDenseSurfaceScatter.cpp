/*
 * Carries out the staged scatter of a dense cache: areas, shares, points, filing. A thread enters
 * through join, claims chunk numbers under the lock and works on them with the lock released.
 * Whichever thread counts a stage's last chunk done performs the serial step that follows, still
 * holding the lock, and so opens the next stage or ends the scatter. Chunks write to separate
 * elements of the shared arrays, which is why their work needs no lock.
 */
#include "scatter/keloDenseSurfaceScatter.h"

#include "scatter/keloScatterCache.h"
#include "scatter/keloScatterSampling.h"
#include "vorn/mi_shader_api.h"

#include <algorithm>

namespace kelo {

namespace {

constexpr long long trianglesPerChunk = 512;
constexpr long long pointsPerChunk = 256;
// Stands apart from a real area of 0, so a missing triangle is skipped when the points are shared
// out.
constexpr double noTriangle = -1.0;

// Rounds up so that a partial chunk counts: 513 triangles at 512 per chunk give 2 chunks, and 0
// give 0.
long long chunksOf(long long count, long long perChunk) {
    return (count + perChunk - 1) / perChunk;
}

// The memory comes without constructed elements, so each one must be written before it is read.
template <typename T> T* allocateArray(long long count) {
    return static_cast<T*>(mi_mem_int_allocate(__FILE__, __LINE__, static_cast<size_t>(count) * sizeof(T)));
}

// Clearing the pointer lets finish release an array and the destructor pass over it later.
template <typename T> void releaseArray(T*& array) {
    if (array != nullptr) {
        mi_mem_int_release(__FILE__, __LINE__, array);
        array = nullptr;
    }
}

} // namespace

// What a thread brings to the scatter: the surface pinned and its own state
// at sample 0 to draw the points with.
struct DenseSurfaceScatter::Worker {
    explicit Worker(miState* state) : surface(state->instance), sampling(*state) {
        sampling.sampleNumber = 0;
    }

    const InstanceSurface surface;
    miState sampling;
};

// The cells link straight into points_, so this object has to live as long as their lists are
// walked.
DenseSurfaceScatter::~DenseSurfaceScatter() {
    releaseArray(areas_);
    releaseArray(firstPoints_);
    releaseArray(points_);
}

void DenseSurfaceScatter::join(ScatterCache& cache, miState* state) {
    // Built before the lock is taken, so setting up one thread's surface does not hold up the
    // others.
    Worker worker(state);
    WaitLock::Held held(lock_);
    if (stage_ == Stage::start) {
        begin(cache, worker.surface);
        enterStage(cache, Stage::areas, chunksOf(triangleCount_, trianglesPerChunk));
    }
    while (stage_ != Stage::done) {
        // Each chunk is handed out but some still run. The loop tests the stage again after every
        // wake, so waking without a change does no harm.
        if (nextChunk_ == chunkCount_) {
            held.wait();
            continue;
        }
        // The stage cannot move on before this chunk is counted done.
        const Stage stage = stage_;
        const long long chunk = nextChunk_++;
        held.release();
        const long long undrawn = runChunk(stage, chunk, worker);
        held.retake();
        firstUndrawn_ = std::min(firstUndrawn_, undrawn);
        // Counted under the lock after the chunk's results are written, so the thread reaching the
        // total sees the whole stage's results.
        if (++chunksDone_ == chunkCount_) {
            finishStage(cache);
        }
    }
}

void DenseSurfaceScatter::begin(const ScatterCache& cache, const InstanceSurface& surface) {
    triangleCount_ = surface.triangleCount();
    areaPerPoint_ = scatterAreaPerPoint(cache);
    areas_ = allocateArray<double>(triangleCount_);
}

void DenseSurfaceScatter::enterStage(ScatterCache& cache, Stage stage, long long chunks) {
    stage_ = stage;
    chunkCount_ = chunks;
    nextChunk_ = 0;
    chunksDone_ = 0;
    lock_.wakeAll();
    // With no chunks, no thread would ever count a last one, so the stage is finished here; a
    // surface without triangles takes this path.
    if (chunks == 0) {
        finishStage(cache);
    }
}

// Must be called with the lock held; sharePoints and filePoints rely on it to run on one thread.
void DenseSurfaceScatter::finishStage(ScatterCache& cache) {
    if (stage_ == Stage::areas && areas_ != nullptr && sharePoints()) {
        enterStage(cache, Stage::points, chunksOf(pointCount_, pointsPerChunk));
        return;
    }
    if (stage_ == Stage::points) {
        filePoints(cache);
    }
    finish();
}

void DenseSurfaceScatter::finish() {
    releaseArray(areas_);
    releaseArray(firstPoints_);
    stage_ = Stage::done;
    // Stored after the points are filed; the release order pairs with the acquire in isDone, so a
    // reader seeing true also sees the filled cells.
    done_.store(true, std::memory_order_release);
    lock_.wakeAll();
}

long long DenseSurfaceScatter::runChunk(Stage stage, long long chunk, Worker& worker) {
    if (stage == Stage::points) {
        return drawPoints(chunk, worker);
    }
    measureAreas(chunk, worker.surface);
    return noPointUndrawn;
}

void DenseSurfaceScatter::measureAreas(long long chunk, const InstanceSurface& surface) {
    const long long end = std::min<long long>(triangleCount_, (chunk + 1) * trianglesPerChunk);
    for (long long number = chunk * trianglesPerChunk; number < end; ++number) {
        SurfaceTriangle triangle;
        miVector vertices[3];
        if (surface.triangle(static_cast<miUint>(number), triangle)) {
            surface.worldVertices(triangle, vertices);
            areas_[number] = scatterTriangleArea(vertices);
        } else {
            areas_[number] = noTriangle;
        }
    }
}

// Shares the points out over the triangles in order from the areas; false
// when there are none or memory for them runs out.
bool DenseSurfaceScatter::sharePoints() {
    double total = 0.0;
    for (miUint number = 0; number < triangleCount_; ++number) {
        if (areas_[number] != noTriangle) {
            total += areas_[number];
        }
    }
    firstPoints_ = allocateArray<long long>(static_cast<long long>(triangleCount_) + 1);
    if (firstPoints_ == nullptr) {
        return false;
    }
    ScatterPointShare share(scatterPointSpacing(areaPerPoint_, total));
    long long points = 0;
    for (miUint number = 0; number < triangleCount_; ++number) {
        // Running totals: shares of 2, 0 and 3 points give 0, 2, 2 and a closing 5, so a
        // triangle's points run from its own entry up to the next one.
        firstPoints_[number] = points;
        if (areas_[number] != noTriangle) {
            points += share.take(areas_[number]);
        }
    }
    firstPoints_[triangleCount_] = points;
    pointCount_ = points;
    points_ = points > 0 ? allocateArray<ScatterPoint>(points) : nullptr;
    return points_ != nullptr;
}

// Draws the chunk's points; the number of the first point the renderer gives
// no sample for, else noPointUndrawn.
long long DenseSurfaceScatter::drawPoints(long long chunk, Worker& worker) {
    const long long first = chunk * pointsPerChunk;
    const long long end = std::min(pointCount_, first + pointsPerChunk);
    // The triangle of the chunk's first point: the last one whose points start at or before it.
    auto number = static_cast<miUint>(std::upper_bound(firstPoints_, firstPoints_ + triangleCount_, first) -
                                      firstPoints_ - 1);
    for (long long k = first; k < end; ++number) {
        if (firstPoints_[number + 1] <= k) {
            continue;
        }
        SurfaceTriangle triangle;
        miVector vertices[3];
        if (!worker.surface.triangle(number, triangle)) {
            return k;
        }
        worker.surface.worldVertices(triangle, vertices);
        for (; k < end && k < firstPoints_[number + 1]; ++k) {
            SurfaceSample sample;
            // The sequence number is the point's own k, so the thread that draws it has no
            // influence on the result.
            if (!drawSurfacePoint(worker.sampling, static_cast<miInteger>(k), vertices, number, sample)) {
                return k;
            }
            newScatterPoint(&points_[k], sample, nullptr);
        }
    }
    return noPointUndrawn;
}

// Each point prepended to the list of the cell it lies in (the nearest cell
// for one outside the scene box), in sequence order.
void DenseSurfaceScatter::filePoints(ScatterCache& cache) {
    // Points from the first undrawn one on are left out even if other chunks drew them, as a
    // serial walk would have stopped there: a failure at 300 files 0 to 299, though the chunk from
    // 512 may be complete.
    const long long drawn = std::min(firstUndrawn_, pointCount_);
    for (long long k = 0; k < drawn; ++k) {
        ScatterCellCoordinates coordinates;
        if (scatterCellInside(cache.grid, points_[k].position, coordinates)) {
            ScatterCell& cell = cache.cells[scatterCellIndex(cache.grid, coordinates)];
            points_[k].next = cell.first;
            cell.first = &points_[k];
        }
    }
}

} // namespace kelo
