// The scatter of a dense cache's points over its instance's surface, shared
// out over every thread that needs it. The threads take chunks of triangles
// and measure their areas; one thread then shares the points out over the
// triangles (the carry from triangle to triangle runs in order), giving each
// triangle the number of its first point; the threads take chunks of points
// and draw each with its own number of the quasi-random sequence; one thread
// files them into their cells in that order. However the chunks fall, every
// cell holds the same points in the same order as a walk over the triangles
// on one thread would give.
#pragma once

#include "scatter/keloWaitLock.h"
#include "vorn/mi_state.h"

#include <atomic>

struct ScatterCache;
struct ScatterPoint;

namespace kelo {

class InstanceSurface;

class DenseSurfaceScatter {
  public:
    DenseSurfaceScatter() = default;
    ~DenseSurfaceScatter();
    DenseSurfaceScatter(const DenseSurfaceScatter&) = delete;
    DenseSurfaceScatter& operator=(const DenseSurfaceScatter&) = delete;

    // True once every point is filed in its cell.
    bool isDone() const { return done_.load(std::memory_order_acquire); }

    // Works on the cache's scatter with the other threads until it is done.
    void join(ScatterCache& cache, miState* state);

  private:
    enum class Stage { start, areas, points, done };
    static constexpr long long noPointUndrawn = 0x7FFFFFFFFFFFFFFF;
    struct Worker;

    void begin(const ScatterCache& cache, const InstanceSurface& surface);
    void enterStage(ScatterCache& cache, Stage stage, long long chunks);
    void finishStage(ScatterCache& cache);
    void finish();
    long long runChunk(Stage stage, long long chunk, Worker& worker);
    void measureAreas(long long chunk, const InstanceSurface& surface);
    long long drawPoints(long long chunk, Worker& worker);
    bool sharePoints();
    void filePoints(ScatterCache& cache);

    WaitLock lock_; // guards the fields below but done_; woken when the stage changes
    Stage stage_ = Stage::start;
    long long chunkCount_ = 0; // of the current stage
    long long nextChunk_ = 0;
    long long chunksDone_ = 0;
    miUint triangleCount_ = 0;
    miScalar areaPerPoint_ = 0.0f;
    double* areas_ = nullptr;          // per triangle; negative for one that does not exist
    long long* firstPoints_ = nullptr; // per triangle and one past the last
    ScatterPoint* points_ = nullptr;   // in sequence order, kept for the cache's life
    long long pointCount_ = 0;
    long long firstUndrawn_ = noPointUndrawn; // the first point the renderer gave no sample for
    std::atomic<bool> done_{false};
};

} // namespace kelo
