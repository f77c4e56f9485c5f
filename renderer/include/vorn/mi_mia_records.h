// The records the renderer's "mia_material" shader shares with whoever asks
// for its outputs: the output record it fills ("miXMST"), the light-sample
// callbacks it calls ("miAMCB") and the light sample it reports through them.
#pragma once

#include "vorn/mi_types.h"

#include <cstddef>

// Shader state "miXMST": the renderer material's output record (its format).
struct MiaOutputRecord {
    miUint size;   // 416
    miUint filled; // 0 when handed over; the material sets it once its outputs are written
    miUint reserved0;
    miColor slots[23]; // words 3-94
    miUint word95;
    miUint reserved1[8];
};

// Shader state "miAMCB": the callbacks the renderer material calls around
// each light it samples, with their context.
struct MiaCallbackRecord {
    miUint size; // 40
    miUint reserved;
    void* data;
    void (*begin)(void* data);
    void (*sample)(const void* sample, void* data);
    void (*end)(void* data);
};

// What the renderer material reports per light sample (its format). Values
// are cumulative over the current light's samples.
struct MiaLightSample {
    miInteger kind; // 0 a lit sample with diffuse and specular parts, else a sample of the second kind
    miColor diffuse;
    miScalar diffuseWeight[3];
    miUint reserved0;
    miColor second;
    miScalar secondWeight[3];
    miUint reserved1;
    miColor specular;
    miScalar specularWeight[3];
    miUint reserved2;
    miColor lightColor; // divides the deltas; the sample's light colour
    miScalar reserved3[3];
    miScalar cosine; // between the shading normal and the light direction
    miTag light;     // the light instance
};

inline constexpr const char MIA_OUTPUT_RECORD_KEY[] = "miXMST";
inline constexpr const char MIA_CALLBACK_RECORD_KEY[] = "miAMCB";

static_assert(offsetof(MiaOutputRecord, slots) == 12 && offsetof(MiaOutputRecord, word95) == 380 &&
                  sizeof(MiaOutputRecord) == 416,
              "miXMST is 416 bytes, slot s at words 3 + 4s");
static_assert(offsetof(MiaCallbackRecord, data) == 8 && offsetof(MiaCallbackRecord, begin) == 16 &&
                  offsetof(MiaCallbackRecord, end) == 32 && sizeof(MiaCallbackRecord) == 40,
              "miAMCB is 40 bytes");
static_assert(offsetof(MiaLightSample, diffuse) == 4 && offsetof(MiaLightSample, diffuseWeight) == 20 &&
                  offsetof(MiaLightSample, second) == 36 && offsetof(MiaLightSample, secondWeight) == 52 &&
                  offsetof(MiaLightSample, specular) == 68 &&
                  offsetof(MiaLightSample, specularWeight) == 84 &&
                  offsetof(MiaLightSample, lightColor) == 100 && offsetof(MiaLightSample, cosine) == 128 &&
                  offsetof(MiaLightSample, light) == 132,
              "mia light-sample layout");
