// Where the camera sits in internal space.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_state.h"

// The translation of the camera instance's local-to-internal matrix, divided
// by its w element when that is neither 0 nor 1; the origin (0, 0, 0) when the
// camera instance cannot be read.
KELO_C_EXPORT void origin_from_camera(miState* state, miVector* origin);
