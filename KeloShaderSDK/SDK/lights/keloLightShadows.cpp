/*
 * Decides how a light is shadowed and mixes its colour with the shadow colour. The choice runs
 * from cheap to costly: skipped shadows, then depth maps, then traced rays, and the first that
 * applies ends it. Whichever path is taken, the frame-buffer records are filled too, by
 * setLightIrradiance, traceShadow or the light's sampler. Parameters are read as a path needs
 * them, so a skipped light reads none.
 */
#include "lights/keloLightShadows.h"

#include "foundation/keloParameters.h"
#include "kelo/keloLightLoop.h"
#include "services/keloReportedCount.h"
#include "vorn/mi_shader_api.h"

#include <algorithm>

namespace kelo {

namespace {

miScalar largestChannel(const miColor& c) {
    return std::max(c.r, std::max(c.g, c.b));
}

// No shadows at low importance, where the material asks for none, and while
// the light is sampled for the shading of a shadow ray.
bool shadowsSkipped(const miState* state, const VornBaseState& base, const LightShadowParameters& shadow,
                    miScalar weight) {
    return !shadow.castsShadows || weight <= base.importanceLow || base.lightData.noShadows != 0 ||
           (state->parent != nullptr && state->parent->type == miRAY_SHADOW);
}

bool depthMapShadowsOn(miState* state, const LightShadowParameters& shadow) {
    return shadow.useDepthMapShadows != nullptr && readParameter(state, *shadow.useDepthMapShadows) &&
           state->options != nullptr && state->options->shadowMaps;
}

// The ray-traced shadow rays the light asks for here; 0 for none. A negative
// count turns shadows off, as 0 does.
miUint rayTracedShadowRays(miState* state, const VornBaseState& base, const LightShadowParameters& shadow) {
    if (!readParameter(state, *shadow.useRayTraceShadows) || state->options == nullptr ||
        !state->options->trace) {
        return 0;
    }
    const miInteger rays =
        reportedBoundedCount(state, shadowRaysLimit, readParameter(state, *shadow.shadowRays));
    if (rays <= 0) {
        return 0;
    }
    // Reflections and refractions count together. With a limit of 1, depth 0 casts shadows and a
    // point seen through one reflection does not.
    const miInteger depth = state->reflectionLevel + state->refractionLevel;
    const miInteger limit = std::min(readParameter(state, *shadow.rayDepthLimit), base.shadowDepthLimit);
    return depth < limit ? static_cast<miUint>(rays) : 0;
}

// Query 142 answers a non-zero rendering mode: soft shadows are off.
bool renderModeSimplified(miState* state) {
    miInteger mode = 0;
    // A query that fails counts as the full mode, so soft shadows stay on.
    return mi_query(miQ_RENDER_MODE, state, 0, &mode) && mode != 0;
}

// The soft-shadow size: 0 (hard shadows) in the renderer's simplified modes.
miScalar softShadowSize(miState* state, const LightShadowParameters& shadow) {
    if (shadow.sampler == nullptr || shadow.softShadowSize == nullptr || renderModeSimplified(state)) {
        return 0.0f;
    }
    return readParameter(state, *shadow.softShadowSize);
}

// The light that passes the shadow: t L + (1 - t) S where light passes, else S.
void mixWithShadow(miColor& result, const miColor& t, const miColor& S, bool passes, LightData& light) {
    // Example for one channel: t = 0.5, light 0.8 and S = 0.2 give 0.5, and equal channels of t
    // give a fraction of 0.5. The alpha of `result` changes in the blocked case alone, where all
    // of S is copied.
    if (!passes) {
        result = S;
        light.shadowFraction = 1.0f;
        return;
    }
    result.r = t.r * result.r + (1.0f - t.r) * S.r;
    result.g = t.g * result.g + (1.0f - t.g) * S.g;
    result.b = t.b * result.b + (1.0f - t.b) * S.b;
    light.shadowFraction = 1.0f - (t.r + t.g + t.b) / 3.0f;
}

void traceDepthMapShadows(miState* state, VornBaseState& base, miUint count, FrameBufferRecord* records,
                          miColor& result, const LightShadowParameters& shadow, miScalar intensityFactor) {
    // This path scales the shadow colour by the intensity factor; traceRayShadows uses it as read.
    miColor S = readParameter(state, *shadow.shadowColour);
    S.r *= intensityFactor;
    S.g *= intensityFactor;
    S.b *= intensityFactor;
    miColor t{};
    // `result` goes in as the unshadowed light, so it may be overwritten only after the trace. The
    // `true` gives the records one overall shadow.
    const bool passes = traceShadow(count, records, &t, &result, &S, true, state);
    mixWithShadow(result, t, S, passes, base.lightData);
}

void traceRayShadows(miState* state, VornBaseState& base, miUint count, FrameBufferRecord* records,
                     miColor& result, const LightShadowParameters& shadow, miUint samples) {
    const bool soft = shadow.sampler != nullptr && shadow.alwaysSoft;
    const miScalar size = soft ? 0.0f : softShadowSize(state, shadow);
    const miColor S = readParameter(state, *shadow.shadowColour);
    miColor t{};
    // A size above 0 implies a sampler, because softShadowSize() returns 0 without one. A zero or
    // negative size falls back to one hard shadow ray.
    const bool passes = soft || size > 0.0f
                            ? shadow.sampler(&t, &result, &S, size, samples, state, count, records)
                            : traceShadow(count, records, &t, &result, &S, false, state);
    mixWithShadow(result, t, S, passes, base.lightData);
}

} // namespace

miUint importanceSampleCount(miUint shadowRays, miScalar weight, miScalar low, miScalar high) {
    // Written as a negation so that a weight that is not a number also gets the full count.
    if (!(weight < high)) {
        return shadowRays;
    }
    const miScalar n = static_cast<miScalar>(shadowRays);
    const miScalar aboveLow = weight - low;
    const miScalar aboveHigh = weight - high;
    const miScalar span = aboveLow - aboveHigh;
    // The span equals high - low; cut-offs that coincide or are swapped would divide by zero or
    // turn the slope round.
    if (!(span > 0.0f)) {
        return shadowRays;
    }
    // Truncated towards zero; at least 1 for any weight above the low cut-off.
    const miScalar count = std::min((n * aboveLow - aboveHigh) / span, n);
    // With 9 rays, cut-offs 0.25 and 0.75 and weight 0.5, the count is (9 * 0.25 + 0.25) / 0.5 =
    // 5.
    return count >= 1.0f ? static_cast<miUint>(count) : 1u;
}

bool shadeLightShadows(miState* state, VornBaseState& base, miUint count, FrameBufferRecord* records,
                       miColor& result, const LightShadowParameters& shadow, miScalar intensityFactor) {
    const miScalar weight = largestChannel(base.rayWeight);
    if (shadowsSkipped(state, base, shadow, weight)) {
        // shadowFraction is not touched here, so it keeps the 0 that LightFrame::shadeShadows()
        // put there.
        setLightIrradiance(count, records, &result);
        return false;
    }
    if (depthMapShadowsOn(state, shadow)) {
        traceDepthMapShadows(state, base, count, records, result, shadow, intensityFactor);
        // False although shadows were traced: the result speaks of ray-traced shadows, and
        // LightFrame::finish() drops the volume shader on it.
        return false;
    }
    const miUint rays = rayTracedShadowRays(state, base, shadow);
    if (rays == 0) {
        setLightIrradiance(count, records, &result);
        return false;
    }
    // rays is at least 1 here, so the sampler gets at least one sample.
    const miUint samples = importanceSampleCount(rays, weight, base.importanceLow, base.importanceHigh);
    traceRayShadows(state, base, count, records, result, shadow, samples);
    return true;
}

} // namespace kelo
