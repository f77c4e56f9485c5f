// The shading state of a scatter point, as if a ray from the caller's origin
// had hit the instance's surface there.
#pragma once

#include "scatter/keloScatterCache.h"
#include "scatter/keloTriangleBoxes.h"
#include "vorn/mi_state.h"

namespace kelo {

// Storage that a point's shading state refers to.
struct ScatterPointScratch {
    miVector textures[miBOX_MAX_TEXTURES];
    miVector bumpU[miBOX_MAX_BUMPS];
    miVector bumpV[miBOX_MAX_BUMPS];
    miVector derivatives[2];
};

// The caller's state copied for lighting its points: a child of the caller
// one refraction level deeper, at time 0 and sample 0, with no primitive, its
// texture, bump and derivative vectors in the scratch.
void prepareScatterBatchState(miState& batch, miState* caller, ScatterPointScratch& scratch);

// Moves the batch state to the unlit point: position, barycentric
// coordinates, normals facing the caller's origin, shadow tolerance and the
// triangle's interpolated vertex data in world space (texture coordinates as
// they are); flushes the renderer's intersection cache. False when the point's
// triangle does not exist.
bool moveToScatterPoint(miState& state, const InstanceSurface& surface, const ScatterPoint& point);

} // namespace kelo
