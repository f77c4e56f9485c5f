// Mirror and blurred reflection, with the reflected-colour input or the
// environment for rays that hit nothing, and the frame-buffer levels of the
// next trace depth folded back for every ray.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

// Fills `result` with the unweighted reflected colour (the caller multiplies
// it by its weight and colour). reflectedColor and the limit, blur and ray
// count arguments are parameters of the caller's block, read by the
// parameter rule.
KELO_C_EXPORT void compute_reflection(miColor* result, float weight, const miColor* specularColor,
                                      float glowIntensity, const miColor* reflectedColor,
                                      const int* reflectionLimit, const float* reflectionBlur,
                                      const int* reflectionBlurLimit, const int* reflectionRays, int hide,
                                      const miVector* normal, float dotND, miState* state, int recordCount,
                                      FrameBufferRecord* records, const PassTypeTable* passTable,
                                      const float* writeFactor);
