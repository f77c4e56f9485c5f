// Integration terms of a quadrilateral area light, given by its four corners
// in internal space in their order along the edges (AreaLightData).
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_types.h"

// The edge sum of the quadrilateral's form factor seen from P with normal N,
// with 5.0 per edge in place of 1 / (2 pi): a large facing light gives 10 pi.
// Positive for a surface facing the light; not clamped. An edge whose corner
// directions are parallel adds nothing.
KELO_C_EXPORT miScalar arealight_lambertian_reflect(const miVector* P, const miVector* N,
                                                    const miVector* quad);

// The unit direction from P towards the light's point that lies closest in
// angle to the mirror direction R: R itself when the mirror ray hits the
// light's square (-1..1 in x and y at z = 0 of the light instance's space),
// else the best point on the four edges.
KELO_C_EXPORT void arealight_max_phong_spec_dir(const miVector* P, const miVector* R, const miVector* quad,
                                                miTag lightInstance, miVector* direction);
