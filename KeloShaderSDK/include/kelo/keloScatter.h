// Subsurface scatter: the light that reaches a shading point from nearby
// points of the same object. The first call of a material object for an
// instance scatters points over the instance's surface and files them in a
// grid (ScatterCache); each grid cell's points are lit once, on first use, with
// the material's own diffuse, translucence and indirect settings. Every call
// then averages the lit colours within the radius, weighted by a falloff.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_state.h"

struct ScatterCache;

// Fills result rgb with the falloff-weighted mean of the lit colours of the
// points within the radius of the state's point, times scatterColor (alpha 0);
// black when scatter is off or nothing is in reach. Every pointer but result,
// state and cacheList is a parameter of the calling material, read through the
// parameter rule. *cacheList is the material object's list of caches, one per
// instance; the radius, density and bucket count of an instance's first call
// stay with its cache.
KELO_C_EXPORT void compute_scatter(miColor* result, const miColor* scatterColor,
                                   const miScalar* scatterRadius, const miInteger* scatterDensity,
                                   const miInteger* scatterFalloff, const miInteger* scatterLimit,
                                   const miInteger* scatterBuckets, const miScalar* diffuse,
                                   const miColor* color, const miScalar* translucence,
                                   const miScalar* translucenceFocus, const miScalar* translucenceDepth,
                                   const miVector* normalInput, const miColor* indirectInput,
                                   const miColor* indirectTint, miState* state, ScatterCache** cacheList);

// Destroys every cache of the list and leaves it empty; a null list is accepted.
KELO_C_EXPORT void destroy_scatter(miState* state, ScatterCache** cacheList);
