// Indirect light from the renderer's final gathering, with the object's own
// irradiance options and an importance-scaled ray count.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "vorn/mi_state.h"

// Fills result rgb with the indirect light times tint x diffuse x diffuseColor
// (alpha 0). indirectTint and indirectInput are parameters of the caller's
// block, read by the parameter rule; a connected indirectInput replaces the
// renderer's gathering.
KELO_C_EXPORT void compute_irradiance(miColor* result, const miColor* indirectTint, float diffuse,
                                      const miColor* diffuseColor, const miColor* transparency,
                                      float glowIntensity, const miColor* indirectInput, miState* state);
