// The lit points of one grid cell of a scatter cache. A dense cache scatters
// the whole surface once; a thread that fetches an unlit cell lights chunks of
// cells no other thread has taken, until its own cell is lit; a hashed cache refills the cell's bucket with
// that cell's points and lights them whenever the bucket holds another cell.
#pragma once

#include "scatter/keloScatterCache.h"
#include "scatter/keloScatterLighting.h"

namespace kelo {

// Fetches and, when needed, lights the cell's points. For a hashed cache the
// cell's bucket stays held as a reader while this lives.
class LitScatterCell {
  public:
    LitScatterCell(ScatterCache& cache, long long index, miState* state,
                   const ScatterLightingParameters& lighting);
    ~LitScatterCell();
    LitScatterCell(const LitScatterCell&) = delete;
    LitScatterCell& operator=(const LitScatterCell&) = delete;

    const ScatterPoint* first() const { return first_; }

  private:
    ScatterCache& cache_;
    miInteger heldBucket_ = -1;
    const ScatterPoint* first_ = nullptr;
};

} // namespace kelo
