// The light-sample callbacks that the "mia_material" adapter hands to its
// renderer material through "miAMCB": around each light the material samples
// they run the light-loop protocol, so that the per-light passes take the
// material's contributions light by light, as deltas of the cumulative values
// it reports, each divided by the light colour.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

// The callbacks' context, built by the adapter on its stack for one material
// call; the material reaches it only as the pointer in the callback record.
struct MiaCallbackData {
    miState* state;
    PassTypeTable* table;
    FrameBufferRecord* records;
    miUint recordCount;
    miInteger writeOperation;
    miInteger writeFlags;
    miScalar writeFactor;
    const void* adapter;
    miUint sampleCount;        // of the current light
    miInteger refractionLevel; // of the state at the adapter call
    miInteger reflectionLevel;
    bool secondKindSeen;
    miColor secondKindSum;     // the current light's second-kind samples, weighted by record 0's light colour
    miColor secondKindAverage; // per-light averages of that sum, added up
    miColor previousSecond;    // the cumulative values last reported
    miColor previousDiffuse;
    miColor previousSpecular;
};

namespace kelo {

void miaLightSampleBegin(void* data);
void miaLightSample(const void* sample, void* data);
void miaLightSampleEnd(void* data);

} // namespace kelo
