// The shadow block every light shader runs on its unshadowed colour: the
// decision whether the light casts shadows here (importance, the material's
// noShadows, shadow-ray shading, the switches, the trace depth), depth-map or
// ray-traced shadows, hard or soft with an importance-scaled sample count, and
// the mix of the light with its shadow colour.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "kelo/keloVornBaseState.h"
#include "vorn/mi_state.h"

namespace kelo {

// Traces `samples` soft-shadow samples of a light of the given size (a radius
// or an angle) and writes their mean transmission to `shadow`; true when light
// still passes (traceSoftShadowDisc and traceSoftShadowAngle).
using SoftShadowSampler = bool (*)(miColor* shadow, const miColor* light, const miColor* shadowColour,
                                   miScalar size, miUint samples, miState* state, miUint count,
                                   FrameBufferRecord* records);

// A light's shadow parameters, by their address in its parameter block (each is
// read through the parameter rule when the block needs it).
struct LightShadowParameters {
    const miBoolean* useDepthMapShadows; // null: the light has no depth-map shadows
    const miBoolean* useRayTraceShadows;
    const miColor* shadowColour;
    const miInteger* shadowRays;
    const miInteger* rayDepthLimit;
    const miScalar* softShadowSize; // the light's radius or angle
    SoftShadowSampler sampler;      // null: hard shadows only
    // The sampler takes every ray-traced shadow, whatever the size and the
    // renderer's rendering mode (a light whose shape is its soft shadow).
    bool alwaysSoft = false;
    // False: the light reports itself unshadowed (a light that gives nothing here).
    bool castsShadows = true;
};

// The fields of a block that names them as the light parameters do.
template <typename Block>
LightShadowParameters lightShadowParameters(const Block& block, const miBoolean* useDepthMapShadows,
                                            const miScalar* softShadowSize, SoftShadowSampler sampler) {
    return {useDepthMapShadows,
            &block.useRayTraceShadows,
            &block.shadowColour,
            &block.shadowRays,
            &block.rayDepthLimit,
            softShadowSize,
            sampler};
}

// Soft-shadow samples at ray weight `weight`: `shadowRays` from the high
// importance cut-off up, falling linearly to 1 at the low cut-off.
miUint importanceSampleCount(miUint shadowRays, miScalar weight, miScalar low, miScalar high);

// The shadow block on the light colour `result` (scaled from the light's colour
// by `intensityFactor`): reports the light unshadowed, or traces its shadows,
// replaces `result` by the shadowed colour and sets LightData's shadowFraction.
// True when ray-traced shadows were traced.
bool shadeLightShadows(miState* state, VornBaseState& base, miUint count, FrameBufferRecord* records,
                       miColor& result, const LightShadowParameters& shadow, miScalar intensityFactor);

} // namespace kelo
