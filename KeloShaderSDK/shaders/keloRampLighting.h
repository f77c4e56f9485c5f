// The per-light terms of the ramp shader: the diffuse weight shaped by the
// light's direction against the view, the light's colour through the colour
// ramp (shadowed or not, with the shadow's luminance kept apart for the shadow
// colour), and the highlight.
#pragma once

#include "kelo/keloRamp.h"
#include "vorn/mi_state.h"

namespace kelo {

// What indexes the colour ramp.
enum RampColorInput : miInteger {
    RAMP_INPUT_LIGHT_ANGLE = 0,
    RAMP_INPUT_FACING_RATIO = 1,
    RAMP_INPUT_BRIGHTNESS = 2,
    RAMP_INPUT_NORMALIZED_BRIGHTNESS = 3
};

// Where a light sample reaches the surface. dotNL is the cosine after the area
// and back-side handling, facing the facing ratio of the view.
struct RampLightGeometry {
    miScalar dotNL = 0.0f;
    miScalar facing = 0.0f;
    miScalar weight = 0.0f; // 1 for an ambient light, else the diffuse weight
};

// How a light becomes colour: the colour ramp and what indexes it; with
// shadowColoring the shadowed share of the light comes back as grey of the
// light's luminance and that luminance is summed in the alpha, for the shadow
// colour to replace it later.
struct RampColorModel {
    const Ramp* colorRamp = nullptr;
    miInteger colorInput = RAMP_INPUT_LIGHT_ANGLE;
    miScalar translucence = 0.0f;
    bool shadowColoring = false;
};

// The diffuse weight of a light from direction Ldir: dotNL x diffuse, shaped by
// forward scatter p (below 0.0001 none, at most 0.9999) towards lights behind
// the surface as the eye sees it, plus the translucence share, which is also
// returned in `translucenceShare`. areaQuad is an area light's square, or null.
miScalar rampDiffuseWeight(miState* state, miScalar dotNL, const miVector& Ldir, miScalar diffuse,
                           miScalar translucence, miScalar translucenceFocus, miScalar translucenceDepth,
                           miScalar forwardScatter, const miVector* areaQuad, miScalar& translucenceShare);

// Adds light colour `light` (the shadowed light, or U for the unshadowed sum),
// of unshadowed colour U and shadow fraction `shadowFraction`, into the
// accumulator. By colour input its channels hold: 0 and 1 the ramp colour
// times the light; 2 r the weighted brightness x 3; 3 r the weighted and g the
// plain brightness; alpha the shadow luminance with shadow colouring.
enum class RampLightVariant { Shadowed, Unshadowed };
void rampLightColor(miColor& accumulator, const miColor& light, const miColor& U, RampLightVariant variant,
                    miScalar shadowFraction, const RampLightGeometry& geometry, const RampColorModel& model);

// The highlight of a light from Ldir: specularity x roll-off x G x D^2 of the
// eccentricity's distribution, times eyeRayFactor on eye rays only; 0 at a
// grazing or back-facing view and wherever it would not be finite.
struct RampHighlight {
    miScalar specularity = 0.0f;
    miScalar eccentricity = 0.0f;
    miScalar rollOff = 0.0f;
    miScalar eyeRayFactor = 1.0f;
};
miScalar rampSpecular(miScalar dotNL, miScalar dotNV, const miVector& Ldir, const RampHighlight& highlight,
                      const miVector& N, const miState* state);

// The accumulated colour as a colour: brightness inputs look the ramp up at
// their (mean) brightness, keeping the alpha; the other inputs are colours
// already.
void rampConvertBrightness(miColor& value, miInteger colorInput, const Ramp* colorRamp);

// The shadow colour over a colour whose alpha is its shadow amount: mode 2 or
// a full amount replaces, other modes blend; amounts at or below the
// threshold leave the colour. The alpha is 0 afterwards.
struct RampShadowColoring {
    miInteger mode = 0; // 0: no shadow colour
    miColor color{};
    miScalar threshold = 0.0f;
};
void rampApplyShadowColor(miColor& value, const RampShadowColoring& shadow);

} // namespace kelo
