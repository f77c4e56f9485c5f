// The shading models the materials share: Lambert translucence and the Phong,
// Blinn and hair-tube highlights. Highlights are scaled by a per-material factor
// on every ray but eye rays; a non-positive factor removes them there.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_state.h"

// Weight of a light seen through the surface (dotNL = N . L, negative behind
// it). `depth` widens the range of light angles that pass, `focus` in (0, 1]
// concentrates the light around the view direction; `areaQuad` (four corners,
// or null) takes an area light's extent into account.
KELO_C_EXPORT miScalar compute_lambert_translucence(miState* state, miScalar dotNL, const miVector* L,
                                                    miScalar translucence, miScalar focus, miScalar depth,
                                                    const miVector* areaQuad);

// Phong highlight cos^power of the angle between L and the mirror direction R.
KELO_C_EXPORT miScalar compute_phong_specular(const miVector* L, miScalar power, miScalar nonEyeFactor,
                                              const miVector* R, miState* state);

// Blinn highlight with the Trowbridge-Reitz distribution of the given
// eccentricity, the geometric attenuation and a cubic Fresnel term from
// `rollOff` at normal incidence to 1 at grazing incidence.
KELO_C_EXPORT miScalar compute_blinn_specular(miScalar dotNL, miScalar dotNV, const miVector* L,
                                              miScalar eccentricity, miScalar rollOff, miScalar nonEyeFactor,
                                              const miVector* N, miState* state);

// Hair highlight along the tangent T, for light direction L and ray direction D.
KELO_C_EXPORT miScalar compute_hairtubeshader_specular(miScalar power, const miVector* L, const miVector* D,
                                                       const miVector* T);
