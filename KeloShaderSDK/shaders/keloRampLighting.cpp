/*
 * Turns each light into a diffuse weight, a contribution to an accumulator and a highlight, then
 * turns the accumulator into a colour. The diffuse weight feeds the accumulation through the light
 * geometry, and the channels mean different things by colour input, so accumulation and conversion
 * must be given the same input. Conversion runs once, after the last light, and before the shadow
 * colour: it overwrites r, g and b, and the shadow step consumes the alpha that conversion keeps.
 * The highlight does not touch the accumulator.
 */
#include "shaders/keloRampLighting.h"
#include "shading/keloBlinnLobe.h"

#include "foundation/keloColorMath.h"
#include "foundation/keloVectorMath.h"
#include "kelo/keloAreaLightTerms.h"
#include "kelo/keloConstants.h"
#include "kelo/keloShadingModels.h"

#include <cmath>

using kelo::operator-;

namespace {

// Forward scatter below this leaves the diffuse weight unshaped.
constexpr miScalar leastForwardScatter = 0.0001f;
// Keeps 1 - p at 0.0001 or more, since forwardScatterShape divides by it.
constexpr miScalar mostForwardScatter = 0.9999f;
// Shadows fade in over this band of dotNL above the terminator.
constexpr miScalar terminatorStart = 0.05f;
constexpr miScalar terminatorEnd = 0.15f;
// Tied to the band: 1 / (0.15 - 0.05) = 10, and the 0.5 subtracted in terminatorShadow is 10 x
// 0.05. Changing either end means changing all of them, or the fade jumps.
constexpr miScalar terminatorSlope = 10.0f;
// Views this close to grazing get no highlight.
constexpr miScalar grazingView = 1e-5f;
constexpr miScalar shadowAmountEpsilon = 1e-5f;
constexpr miScalar brightnessEpsilon = 1e-5f;

// (c + 1) / 2 of the cosine c between the view and the light, in [0, 1]: 1
// for a light behind the surface as the eye sees it.
miScalar behindness(const miState* state, const miVector& Ldir, const miVector* areaQuad) {
    const miScalar c = areaQuad != nullptr
                           ? arealight_lambertian_reflect(&state->point, &state->dir, areaQuad)
                           : kelo::dot(state->dir, Ldir);
    // The clamp keeps the result from going below 0, where the fractional power in
    // forwardScatterShape would give NaN.
    return (kelo::clamp(c, -1.0f, 1.0f) + 1.0f) * 0.5f;
}

// p b^(1 / (1 - p)) + (1 - p)^2, over 1 - p.
miScalar forwardScatterShape(miScalar p, miScalar b) {
    const miScalar q = 1.0f - p;
    // For p = 0.5 this gives 0.5 at b = 0, 0.75 at b = 0.5 and 1.5 at b = 1, so lights behind gain
    // and lights on the eye's side lose. As p nears 0 it tends to 1.
    return (p * std::pow(b, 1.0f / q) + q * q) / q;
}

miScalar brightness(const miColor& c) {
    return c.r + c.g + c.b;
}

// The share of the shadow fraction a light sees at dotNL: without
// translucence, shadows fade in from 0.05 to 0.15 above the terminator.
miScalar terminatorShadow(miScalar shadowFraction, miScalar dotNL, miScalar translucence) {
    if (dotNL > terminatorEnd || translucence > 0.0f) {
        return shadowFraction;
    }
    // At dotNL = 0.1 half the shadow fraction counts; at 0.05 and below, none.
    return dotNL > terminatorStart ? shadowFraction * (terminatorSlope * dotNL - 0.5f) : 0.0f;
}

miScalar colorRampPosition(const kelo::RampLightGeometry& geometry, miInteger colorInput) {
    return colorInput == kelo::RAMP_INPUT_LIGHT_ANGLE ? (geometry.dotNL + 1.0f) * 0.5f : geometry.facing;
}

} // namespace

namespace kelo {

miScalar rampDiffuseWeight(miState* state, miScalar dotNL, const miVector& Ldir, miScalar diffuse,
                           miScalar translucence, miScalar translucenceFocus, miScalar translucenceDepth,
                           miScalar forwardScatter, const miVector* areaQuad, miScalar& translucenceShare) {
    translucenceShare = 0.0f;
    if (state == nullptr) {
        return 0.0f;
    }
    miScalar d = 0.0f;
    if (dotNL > 0.0f) {
        const miScalar p = std::fmin(forwardScatter, mostForwardScatter);
        d = dotNL * diffuse;
        if (p >= leastForwardScatter) {
            d *= forwardScatterShape(p, behindness(state, Ldir, areaQuad));
        }
    }
    // Outside the dotNL test, so a light behind the surface can still contribute. The share is
    // already part of the returned weight.
    if (translucence != 0.0f) {
        translucenceShare = compute_lambert_translucence(state, dotNL, &Ldir, translucence, translucenceFocus,
                                                         translucenceDepth, areaQuad);
        d += translucenceShare;
    }
    return d;
}

void rampLightColor(miColor& accumulator, const miColor& light, const miColor& U, RampLightVariant variant,
                    miScalar shadowFraction, const RampLightGeometry& geometry, const RampColorModel& model) {
    miColor c = light;
    if (model.shadowColoring) {
        const miScalar lum = luminance(U);
        if (variant == RampLightVariant::Shadowed) {
            const miScalar k = terminatorShadow(shadowFraction, geometry.dotNL, model.translucence);
            const miScalar shadowLuminance = lum * k;
            if (model.colorInput == RAMP_INPUT_BRIGHTNESS) {
                // The full luminance is kept whatever k is, so the shadow shows only in the alpha.
                c = {lum, lum, lum, c.a};
            } else {
                // With k = 0.4 and a luminance of 0.5, a red of 1 becomes 0.6 + 0.2 = 0.8, and 0.2
                // goes to the alpha, unweighted by the diffuse weight.
                c = {(1.0f - k) * c.r + shadowLuminance, (1.0f - k) * c.g + shadowLuminance,
                     (1.0f - k) * c.b + shadowLuminance, c.a};
            }
            accumulator.a += shadowLuminance;
        } else if (model.colorInput == RAMP_INPUT_BRIGHTNESS) {
            // Matches the grey of the shadowed variant, whose three channels sum to 3 x lum.
            // Returning here keeps the switch from adding the light a second time.
            accumulator.r += 3.0f * lum * geometry.weight;
            return;
        }
    }
    switch (model.colorInput) {
    case RAMP_INPUT_LIGHT_ANGLE:
    case RAMP_INPUT_FACING_RATIO: {
        miColor col{};
        ramp_get_interp_color(model.colorRamp, colorRampPosition(geometry, model.colorInput), &col);
        accumulator.r += col.r * geometry.weight * c.r;
        accumulator.g += col.g * geometry.weight * c.g;
        accumulator.b += col.b * geometry.weight * c.b;
        break;
    }
    case RAMP_INPUT_BRIGHTNESS:
        accumulator.r += brightness(c) * geometry.weight;
        break;
    case RAMP_INPUT_NORMALIZED_BRIGHTNESS:
        // The unweighted sum is the divisor for the later normalisation.
        accumulator.g += brightness(c);
        accumulator.r += brightness(c) * geometry.weight;
        break;
    default:
        break;
    }
}

miScalar rampSpecular(miScalar dotNL, miScalar dotNV, const miVector& Ldir, const RampHighlight& highlight,
                      const miVector& N, const miState* state) {
    // Written as a negated comparison so that a NaN dotNV also gives 0.
    if (state == nullptr || !(dotNV > grazingView)) {
        return 0.0f;
    }
    // The roll-off ramp stands in for the Fresnel term.
    const BlinnLobe lobe = blinnLobe(dotNL, dotNV, Ldir, highlight.eccentricity, N, *state);
    miScalar s = highlight.specularity * highlight.rollOff * lobe.value;
    if (state->type == miRAY_EYE) {
        s *= highlight.eyeRayFactor;
    }
    return std::isfinite(s) ? s : 0.0f;
}

void rampConvertBrightness(miColor& value, miInteger colorInput, const Ramp* colorRamp) {
    miScalar position = 0.0f;
    if (colorInput == RAMP_INPUT_BRIGHTNESS) {
        // r holds the sum of three channels, so white light of 1 at weight 1 gives 3 and reads the
        // ramp at 1.
        position = value.r / 3.0f;
    } else if (colorInput == RAMP_INPUT_NORMALIZED_BRIGHTNESS) {
        // Brightnesses 3 and 1 with weights 0.5 and 1 give 2.5 / 4 = 0.625. With almost no light
        // the division is skipped.
        position = value.g > brightnessEpsilon ? value.r / value.g : value.r;
    } else {
        return;
    }
    // The alpha carries the shadow amount, whatever the ramp's ends hold.
    miColor looked{};
    ramp_get_interp_color(colorRamp, position, &looked);
    value = {looked.r, looked.g, looked.b, value.a};
}

void rampApplyShadowColor(miColor& value, const RampShadowColoring& shadow) {
    // Mode 0 leaves the value untouched, its alpha included.
    if (shadow.mode == 0) {
        return;
    }
    const miScalar a = value.a;
    if (a > shadowAmountEpsilon && a > shadow.threshold) {
        // The alpha is summed over lights and can pass 1; replacing outright there avoids a
        // negative weight for the old colour.
        if (shadow.mode == 2 || a >= 1.0f) {
            value = {shadow.color.r, shadow.color.g, shadow.color.b, a};
        } else {
            value = {a * shadow.color.r + (1.0f - a) * value.r, a * shadow.color.g + (1.0f - a) * value.g,
                     a * shadow.color.b + (1.0f - a) * value.b, a};
        }
    }
    value.a = 0.0f;
}

} // namespace kelo
