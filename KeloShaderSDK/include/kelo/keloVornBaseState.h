// The per-state record of the host application's base shader library (shader
// state "vornbase"), the light data that lights hand to materials through it,
// and the area light's record. The base library creates "vornbase"; this
// library only reads and writes the fields below, so every offset is a format.
#pragma once

#include "kelo/keloStack.h"
#include "vorn/mi_types.h"

#include <cstddef>

// The current light as materials see it.
struct LightData {
    miInteger isAmbient;      // 1: added without N.L
    miInteger emitDiffuse;    // feeds the diffuse term
    miInteger emitSpecular;   // feeds the specular term
    miScalar shadowFraction;  // 0 unshadowed .. 1 fully occluded
    miColor unshadowedColour; // light colour before shadowing
    void* areaData;           // the area light's AreaLightData, else null
    miInteger flipped;        // second, flipped-normal pass of two-sided shading
    miInteger noShadows;      // lights skip shadow tracing
};

// The area light's square in internal space: corners in order along its edges,
// and its normal.
struct AreaLightData {
    miVector corner[4];
    miVector normal;
};

struct VornBaseState {
    miUint compositingMode;             // 0
    miInteger shadowDepthLimit;         // 4
    miInteger filterMode;               // 8: 0 uses constantFilterSize everywhere
    miScalar constantFilterSize;        // 12
    miInteger refractionBlurDepthLimit; // 16
    miInteger reflectionBlurDepthLimit; // 20
    miInteger keepShaderCache;          // 24
    miScalar importanceLow;             // 28
    miScalar importanceHigh;            // 32
    miInteger transparencyWeightOff;    // 36
    miScalar footprintScale;            // 40
    miScalar rasterToCamera[5];         // 44: x offset, y offset, image-plane z, x and y per raster unit
    miUint baseReserved0;               // 64
    miInteger depthRecording;           // 68
    miUint baseReserved1;               // 72
    miScalar depthPlane[4];             // 76: depth of p = a p.x + b p.y + c p.z + d
    miUint baseReserved2;               // 92
    LightData lightData;                // 96
    miUchar baseReserved3[312];         // 144
    miUint refractionRequest;           // 456
    miColor glowSum;                    // 460: r, g, b and the number of contributions
    miColor matte;                      // 476: -1e6 in every channel means none
    miColor transparency;               // 492
    miVector textureFootprint;          // 508
    miVector pixelFootprint;            // 520
    miUint flags;                       // 532: VORN_BIT_*
    Stack depthPlaneStack;              // 536
    miColor rayWeight;                  // 560
};

// The matte value that means "no matte".
constexpr miScalar VORN_NO_MATTE = -1e6f;

static_assert(sizeof(LightData) == 48 && offsetof(LightData, unshadowedColour) == 16 &&
                  offsetof(LightData, areaData) == 32 && offsetof(LightData, flipped) == 40 &&
                  offsetof(LightData, noShadows) == 44,
              "LightData layout");
static_assert(sizeof(AreaLightData) == 60 && offsetof(AreaLightData, normal) == 48, "AreaLightData layout");
static_assert(offsetof(VornBaseState, shadowDepthLimit) == 4 && offsetof(VornBaseState, filterMode) == 8 &&
                  offsetof(VornBaseState, constantFilterSize) == 12 &&
                  offsetof(VornBaseState, refractionBlurDepthLimit) == 16 &&
                  offsetof(VornBaseState, reflectionBlurDepthLimit) == 20 &&
                  offsetof(VornBaseState, keepShaderCache) == 24,
              "VornBaseState render settings");
static_assert(offsetof(VornBaseState, importanceLow) == 28 && offsetof(VornBaseState, importanceHigh) == 32 &&
                  offsetof(VornBaseState, transparencyWeightOff) == 36 &&
                  offsetof(VornBaseState, footprintScale) == 40 &&
                  offsetof(VornBaseState, rasterToCamera) == 44,
              "VornBaseState importance and footprint");
static_assert(offsetof(VornBaseState, depthRecording) == 68 && offsetof(VornBaseState, depthPlane) == 76 &&
                  offsetof(VornBaseState, lightData) == 96,
              "VornBaseState depth recording and light data");
static_assert(offsetof(VornBaseState, refractionRequest) == 456 && offsetof(VornBaseState, glowSum) == 460 &&
                  offsetof(VornBaseState, matte) == 476 && offsetof(VornBaseState, transparency) == 492,
              "VornBaseState accumulators");
static_assert(offsetof(VornBaseState, textureFootprint) == 508 &&
                  offsetof(VornBaseState, pixelFootprint) == 520 && offsetof(VornBaseState, flags) == 532 &&
                  offsetof(VornBaseState, depthPlaneStack) == 536 &&
                  offsetof(VornBaseState, rayWeight) == 560 && sizeof(VornBaseState) == 576,
              "VornBaseState footprints, flags, stack and ray weight");
