// Tangent vectors of a texture space at the shading point, for tangent frames
// and filter footprints.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_state.h"

// Spaces of get_derivs.
enum DerivativeSpace : int { DERIVS_INTERNAL = 0, DERIVS_CAMERA = 1, DERIVS_OBJECT = 2 };

// dPdu and dPdv (not normalised) in `space`: the bump basis of texture space
// `textureIndex` when the geometry has one, else the surface derivatives, else
// the camera's x and z axes.
KELO_C_EXPORT void get_derivs(miState* state, miVector* dPdu, miVector* dPdv, int space, int textureIndex);
