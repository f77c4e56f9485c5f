// The ocean's refraction: rays into the water (or mirrored back under total
// internal reflection), blurred within a cone, whose colour is absorbed per
// channel by the transparency raised to the distance travelled; rays that are
// not traced see the environment.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

struct OceanRefractionSettings {
    miColor transparency; // per unit of distance x scale
    miInteger request;    // 0: not traced
    miInteger limit;      // rays while reflection + refraction level is below it
    miScalar index;
    miScalar blur;
    miInteger blurLimit;
    miInteger rays;
    miScalar scale;
};

// Fills `out` with the refracted colour, `transparency` with the transparency
// the surface reports and `through` with the share of the transparency that
// came through. Without tracing both are the transparency itself.
void oceanRefraction(miColor* out, miColor* through, miColor* transparency,
                     const OceanRefractionSettings& settings, miState* state, miUint recordCount,
                     FrameBufferRecord* records, const PassTypeTable* table, miScalar writeFactor);
