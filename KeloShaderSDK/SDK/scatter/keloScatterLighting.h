// Lighting of scatter points: a lighting queue hands out the points of a cell
// in batches; each batch is lit by one thread on a copy of its state, with the
// material's diffuse, translucence and indirect settings.
#pragma once

#include "scatter/keloScatterCache.h"
#include "scatter/keloTriangleBoxes.h"
#include "vorn/mi_state.h"

// The calling material's parameters that light the points; each is read
// through the parameter rule at every point.
struct ScatterLightingParameters {
    const miScalar* diffuse;
    const miColor* color;
    const miScalar* translucence;
    const miScalar* translucenceFocus;
    const miScalar* translucenceDepth;
    const miVector* normalInput;
    const miColor* indirectInput;
    const miColor* indirectTint;
};

namespace kelo {

// Hands the list of points starting at `first` to the queue.
void startScatterQueue(ScatterLightingQueue& queue, ScatterPoint* first);

// Takes the next batch of the queue and lights it on a copy of the state;
// false when no point was left to take.
bool lightScatterBatch(ScatterLightingQueue& queue, miState* state,
                       const ScatterLightingParameters& parameters);

// Lights batches until the queue has no point left and no batch is in
// progress in any thread.
void lightScatterQueue(ScatterLightingQueue& queue, miState* state,
                       const ScatterLightingParameters& parameters);

// Lights the points of the list starting at `first` on this thread, in
// batches of the queue's size; the surface is the state's instance's.
void lightScatterList(ScatterPoint* first, miState* state, const InstanceSurface& surface,
                      const ScatterLightingParameters& parameters);

// True while this thread lights scatter points. A scatter call made meanwhile
// (through a light, a gathering ray or a connected parameter) could wait for
// the cell this thread is lighting, so it answers black instead.
bool isLightingScatterPoints();

} // namespace kelo
