// Transparency traced as refraction rays: blur, per-channel dispersion, total
// internal reflection, absorption and fade, with the frame-buffer levels of
// the next trace depth folded back for every ray.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

// Fills `result` with the refracted colour, already weighted by
// `transparency`, and `resultTransparency` with the transparency the surface
// reports to its shading engine. The pointer arguments from refractionLimit
// on, except transparency, normal and writeFactor, are parameters of the
// caller's block and are read by the parameter rule.
KELO_C_EXPORT void compute_refraction(miColor* result, miColor* resultTransparency,
                                      const int* refractionLimit, const float* refractiveIndex,
                                      int traceRequest, const miColor* transparency, int hide,
                                      const float* refractionBlur, const int* refractionBlurLimit,
                                      const int* refractionRays, const float* thickness,
                                      const float* fadeDistance, const float* absorption,
                                      const int* dispersion, const miVector* normal, float dotND,
                                      miState* state, int recordCount, FrameBufferRecord* records,
                                      const PassTypeTable* passTable, const float* writeFactor);
