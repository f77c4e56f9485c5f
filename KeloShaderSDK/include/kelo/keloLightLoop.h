// The light-loop protocol between a material, the light shader it samples and
// the occluders' shadow shaders. Per light sample the light marks the records it
// contributes to (FB_LIGHT_CONTRIBUTES) and sets each record's passLightColor
// (the light as that pass sees it, shadowed or not); shadow shaders scale each
// record's shadowTransmission; the material's writers add its contributions to
// lightSampleSum while record 0 has FB_IN_LIGHT_LOOP, and sampleLightEnd writes
// the averages. Once the light has resolved its shadow, a shadow pass
// (FB_SHADOW_PASS) holds the removed light in passLightColor and the shadowed
// light in shadowTransmission, however the light resolved it. Every function takes the record count and the
// record array of getFrameBufferInfo; with no records the per-record work is skipped.
#pragma once

#include "kelo/keloExportMarkers.h"
#include "kelo/keloFrameBufferTypes.h"
#include "vorn/mi_state.h"

// ---- Material side.
// Before sampling a light: enters the light loop and clears the per-light sums.
KELO_C_EXPORT void sampleLightBegin(miUint count, FrameBufferRecord* records);
// After each light sample: a light of another library never marked its
// records, so they are marked from its instance's pass mask and given the
// sample's colour (shadow passes none: the colour is already shadowed), with
// nothing occluded beyond it (a shadow pass's shadowed light is the colour).
KELO_C_EXPORT void handleNonKeloLights(miUint count, FrameBufferRecord* records, const miColor* lightColor,
                                       miTag lightInstance, miState* state);
// After the light's samples: leaves the light loop and writes each record's
// per-light sum divided by the sample count (nothing with no samples).
KELO_C_EXPORT void sampleLightEnd(miState* state, miUint count, FrameBufferRecord* records, int sampleCount,
                                  const int* writeOperation, const int* writeFlags, const float* writeFactor);

// ---- Light side.
// First thing in a light shader: marks the records the light contributes to
// (all of them when its instance has no pass mask).
KELO_C_EXPORT void setupLightContributions(miUint count, FrameBufferRecord* records, miState* state);
// A light that casts no shadow: every contributing pass sees the light colour
// (shadow passes see none).
KELO_C_EXPORT void setLightIrradiance(miUint count, FrameBufferRecord* records, const miColor* lightColor);
// Traces the shadow ray and sets each record's light colour from light colour L,
// shadow colour C and the record's transmission S: S L + (1 - S) C for shadowed
// passes, L - (S L + (1 - S) C) for shadow passes. With `overall` the overall
// shadow colour stands in for every record's S. True when the light is not
// fully occluded; when it is, every shadowed pass takes S = 0.
KELO_C_EXPORT bool traceShadow(miUint count, FrameBufferRecord* records, miColor* shadow,
                               const miColor* lightColor, const miColor* shadowColor, bool overall,
                               miState* state);
// Soft shadows: clear the accumulators, add one traced sample at a time, then
// set the light colours from the mean transmission of `sampleCount` samples.
KELO_C_EXPORT void traceShadowAccumulateBegin(miUint count, FrameBufferRecord* records);
KELO_C_EXPORT bool traceShadowAccumulate(miUint count, FrameBufferRecord* records, miColor* shadow,
                                         miState* state);
KELO_C_EXPORT void traceShadowAccumulateEnd(miUint count, FrameBufferRecord* records, miUint sampleCount,
                                            const miColor* lightColor, const miColor* shadowColor);

// ---- Occluder side.
// A shadow shader's occluder with transmission T: scales the transmission of
// the shadowed passes of contributing records (mode false), or, for the volume
// engine (mode true), the light colours. Records without
// FB_SHADOW_IGNORES_MASKS skip occluders whose instance mask excludes them.
// True while some shadowed pass still transmits light.
KELO_C_EXPORT bool applyShadowTransparencyToFrameBuffers(int count, FrameBufferRecord* records,
                                                         const miColor* transparency, bool mode,
                                                         miState* state);
