/*
 * Gathers the light seen through a surface and the transparency found behind it, along rays that
 * are refracted or, under total internal reflection, mirrored. compute_refraction first settles
 * the cases that need no rays, then collects its parameters in RefractionSettings and takes one
 * channel, or three with dispersion. For each, channelRay finds the direction and RefractionTracer
 * traces the samples, attenuates them by the distance travelled and adds them to the results and
 * passes. channelRay also sets the index of refraction in the shared state, so its ray must be
 * traced before the next one is built.
 */
#include "kelo/keloRefraction.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloColorMath.h"
#include "foundation/keloParameters.h"
#include "foundation/keloSavedValue.h"
#include "foundation/keloVectorMath.h"
#include "frameBuffers/keloBeautyPasses.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "kelo/keloVornState.h"
#include "services/keloReportedCount.h"
#include "shading/keloEnvironmentLookup.h"
#include "shading/keloRaySampling.h"
#include "shading/keloSecondaryRayColor.h"

#include <cmath>

using kelo::operator*;
using kelo::operator+;
using kelo::operator-;

namespace {

constexpr miColor black{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor white{1.0f, 1.0f, 1.0f, 1.0f};
// Index added per channel under dispersion: a far index of 1.5 gives 1.5 for red, 1.56 for green
// and 1.62 for blue.
constexpr miScalar dispersionStep = 0.06f;
// Long enough that a missed ray fades to nothing under any fade distance or ordinary absorption,
// unless the thickness caps it.
constexpr double missDistance = 1e36;
constexpr double smallestAttenuation = 1e-6;

struct RefractionSettings {
    miInteger limit;
    miScalar index;
    // Used twice: it bends the index in farSideIndex and caps the attenuated distance in
    // rayLength.
    miScalar thickness;
    miScalar fadeDistance;
    miScalar absorption;
    // Either 1, where a ray carries the whole colour, or 3, where each ray keeps a single channel.
    int channels;
    kelo::BlurCone cone;
    int samples;
};

// The far side's index: a thickness other than 0 makes it depend on the view
// angle (a positive one thins the shell towards its silhouette), and a surface
// of the current medium's index leads out into 1.
miScalar farSideIndex(miScalar index, miScalar thickness, miScalar dotND, miScalar currentIndex) {
    miScalar n = index;
    if (thickness != 0.0f) {
        const miScalar c = 1.0f - std::fabs(dotND);
        // The factor grows from thickness head-on to three times that at the silhouette: index 1.5
        // with thickness 0.5 gives 1.25 facing the viewer and 1.75 at the edge. The clamp keeps
        // the result positive, as channelRay divides by it.
        n = kelo::clamp((2.0f * thickness * c * c + thickness) * (n - 1.0f) + 1.0f, 0.01f, 3.0f);
    }
    // The comparison is exact, so an index that is merely close to the current one still counts as
    // another medium.
    return currentIndex == n ? 1.0f : n;
}

// A channel's ray: refracted into `index`, or mirrored under total internal
// reflection (q < 0). The state's index of refraction is set for the ray.
struct ChannelRay {
    miVector direction;
    miScalar q;
    bool reflected() const { return q < 0.0f; }
};

ChannelRay channelRay(miState* state, const miVector& normal, miScalar dotND, miScalar index,
                      miScalar parameterIndex) {
    const miScalar eta = state->iorIn / index;
    // The squared cosine of the refracted angle by Snell's law. Going from 1.5 into 1 with dotND =
    // -0.8 gives 1 - 2.25 * 0.36 = 0.19 and refracts; with dotND = -0.6 it gives 1 - 2.25 * 0.64 =
    // -0.44, and the ray is mirrored.
    const miScalar q = 1.0f - eta * eta * (1.0f - dotND * dotND);
    if (q >= 0.0f) {
        state->ior = index;
        // Expects the normal to face against the ray: the normal's part of the sum then comes to
        // -sqrt(q), pointing below the surface.
        return {normal * (std::fabs(dotND) * eta - std::sqrt(q)) + state->dir * eta, q};
    }
    // A mirrored ray gets the index parameter itself, without the view-angle change or the
    // dispersion step.
    state->ior = parameterIndex;
    return {state->dir - normal * (2.0f * dotND), q};
}

// What survives absorption and fade along the ray. A negative absorption
// counts as none: it would amplify without bound.
miScalar attenuation(double length, const RefractionSettings& settings) {
    // A length of 50 with absorption 2 leaves exp(-1), about 0.37.
    double a = settings.absorption > 0.0f ? std::exp(length / -100.0 * settings.absorption) : 1.0;
    const double fade = settings.fadeDistance;
    if (fade != 0.0) {
        // Falls off with the square: half the fade distance leaves a quarter, and anything beyond
        // it leaves nothing. A fade distance of 0 switches this off.
        a = length <= fade ? a * ((fade - length) / fade) * ((fade - length) / fade) : 0.0;
    }
    return a <= smallestAttenuation ? 0.0f : static_cast<miScalar>(a);
}

// The distance to what the ray hit (a ray that hit nothing is far away),
// capped by a non-negative thickness.
double rayLength(const miState* state, bool hit, miScalar thickness) {
    const miState* child = state->child;
    double length = hit && child != nullptr && child->dist > 0.0 ? child->dist : missDistance;
    // A thickness of 0, which is also the default, caps the length at 0, so that absorption and a
    // positive fade distance take nothing away. A negative thickness leaves the full distance.
    if (thickness >= 0.0f && length > thickness) {
        length = thickness;
    }
    return length;
}

void keepOnlyChannel(miColor& c, int k) {
    const miScalar kept = kelo::rgbChannel(c, k);
    c.r = c.g = c.b = 0.0f;
    kelo::rgbChannel(c, k) = kept;
}

class RefractionTracer {
  public:
    RefractionTracer(miState* state, VornBaseState& base, const RefractionSettings& settings,
                     const miColor& transparency, miScalar writeFactor, miUint recordCount,
                     FrameBufferRecord* records, const PassTypeTable* table)
        : state_(state), base_(base), settings_(settings), transparency_(transparency),
          writeFactor_(writeFactor), recordCount_(recordCount), records_(records), table_(table),
          sampler_(state, settings.samples, settings.channels) {}

    // Adds to both results without clearing them, so the channels build on one another and the
    // caller has to start from black.
    void traceChannel(int k, const ChannelRay& ray, miColor& result, miColor& resultTransparency) {
        for (int i = 0; i < settings_.samples; ++i) {
            traceSample(k, ray, result, resultTransparency);
        }
    }

  private:
    void traceSample(int k, const ChannelRay& ray, miColor& result, miColor& resultTransparency) {
        // Runs for every sample, before its ray, so that tracePassAdd below picks up this ray's
        // levels alone.
        tracePassInit(recordCount_, records_, state_);
        miVector direction =
            kelo::keptOnSide(sampler_.next(ray.direction, settings_.cone), state_->normalGeom, ray.q);
        // White is also what a ray that is not traced leaves behind, so at the depth limit a
        // sample counts as fully transparent.
        base_.glowSum = black;
        base_.transparency = white;
        if (state_->child != nullptr) {
            // Clears the distance of an earlier ray, which rayLength would otherwise take for this
            // one's.
            state_->child->dist = 0.0;
        }
        miColor c = black;
        const bool traced = trace(ray, direction, c);
        const miScalar a = attenuation(rayLength(state_, traced, settings_.thickness), settings_);
        // Already divided by the sample count, unlike c * a, which compute_refraction averages
        // after the last channel.
        miColor passWeight =
            transparency_ * (a * (1.0f / static_cast<miScalar>(settings_.samples)) * writeFactor_);
        // Each channel was bent by its own index, so its ray may add only to its own channel; the
        // three rays together make up one colour.
        if (settings_.channels == 3) {
            keepOnlyChannel(passWeight, k);
            keepOnlyChannel(c, k);
            kelo::rgbChannel(resultTransparency, k) += kelo::rgbChannel(base_.transparency, k);
        } else {
            kelo::addRgb(resultTransparency, base_.transparency);
        }
        kelo::addRgb(result, c * a);
        if (traced) {
            tracePassAdd(recordCount_, records_, state_, &passWeight, !ray.reflected());
        } else {
            kelo::addToBeautyPasses(state_, records_, table_, c * passWeight);
        }
    }

    // True when a traced ray hit an object; otherwise c is the environment.
    bool trace(const ChannelRay& ray, miVector& direction, miColor& c) {
        if (kelo::traceDepth(state_) >= settings_.limit) {
            c = kelo::environmentColor(state_, direction, kelo::SecondaryRay::refraction);
            return false;
        }
        if (ray.reflected()) {
            mi_trace_reflection(&c, state_, &direction);
        } else {
            // Set before the call so that the refracted ray finds the current volume; a mirrored
            // ray leaves the field alone.
            state_->refractionVolume = state_->volume;
            mi_trace_refraction(&c, state_, &direction);
        }
        // Unlike in the reflection, a light instance alone does not count as a hit.
        return state_->child != nullptr && state_->child->instance != 0;
    }

    miState* state_;
    VornBaseState& base_;
    const RefractionSettings& settings_;
    miColor transparency_;
    miScalar writeFactor_;
    miUint recordCount_;
    FrameBufferRecord* records_;
    const PassTypeTable* table_;
    // One sampler serves all channels and is sized for them together: 4 samples with dispersion
    // make 12 directions. A tracer per channel would break that up.
    kelo::BlurSampler sampler_;
};

} // namespace

// Without rays the result is black and only the transparency differs: white when hidden, black for
// a tint near zero or too little importance, and the tint itself when tracing is off or not
// requested.
void compute_refraction(miColor* result, miColor* resultTransparency, const int* refractionLimit,
                        const float* refractiveIndex, int traceRequest, const miColor* transparency, int hide,
                        const float* refractionBlur, const int* refractionBlurLimit,
                        const int* refractionRays, const float* thickness, const float* fadeDistance,
                        const float* absorption, const int* dispersion, const miVector* normal, float dotND,
                        miState* state, int recordCount, FrameBufferRecord* records,
                        const PassTypeTable* passTable, const float* writeFactor) {
    if (result == nullptr || resultTransparency == nullptr) {
        return;
    }
    *result = black;
    if (hide != 0) {
        *resultTransparency = white;
        return;
    }
    const miColor t = transparency != nullptr ? *transparency : black;
    if (kelo::rgbBelowZeroLimit(t)) {
        *resultTransparency = black;
        return;
    }
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (traceRequest == 0 || base == nullptr || state->options == nullptr || !state->options->trace) {
        *resultTransparency = t;
        return;
    }
    const kelo::SavedValue<miColor> savedWeight(base->rayWeight);
    kelo::scaleRgb(base->rayWeight, t);
    // Measured before the weight is split among the samples, because sampleCount expects the
    // weight of them all.
    const miScalar m = kelo::rgbMax(base->rayWeight);
    *resultTransparency = black;
    if (!(m > base->importanceLow)) {
        return;
    }
    const miScalar index = kelo::readParameterOr(state, refractiveIndex, 1.0f);
    RefractionSettings settings{};
    settings.limit = kelo::readParameterOr(state, refractionLimit, 0);
    settings.thickness = kelo::readParameterOr(state, thickness, 0.0f);
    settings.fadeDistance = kelo::readParameterOr(state, fadeDistance, 0.0f);
    settings.absorption = kelo::readParameterOr(state, absorption, 0.0f);
    settings.channels = kelo::readParameterOr(state, dispersion, 0) != 0 ? 3 : 1;
    settings.cone =
        kelo::blurCone(state, kelo::readParameterOr(state, refractionBlur, 0.0f),
                       kelo::readParameterOr(state, refractionBlurLimit, 0), base->refractionBlurDepthLimit);
    const miInteger rays = kelo::reportedBoundedCount(state, kelo::refractionRaysLimit,
                                                      kelo::readParameterOr(state, refractionRays, 1));
    settings.samples = kelo::sampleCount(settings.cone, rays, m, *base);
    // Split by samples but not by channels, since each dispersed ray already stands for its whole
    // channel.
    kelo::scaleRgb(base->rayWeight, 1.0f / static_cast<miScalar>(settings.samples));

    const miScalar farIndex = farSideIndex(index, settings.thickness, dotND, state->iorIn);
    const miVector n = normal != nullptr ? *normal : state->normal;
    const kelo::SavedValue<miColor> savedGlow(base->glowSum);
    const kelo::SavedValue<miColor> savedTransparency(base->transparency);
    RefractionTracer tracer(state, *base, settings, t, writeFactor != nullptr ? *writeFactor : 1.0f,
                            recordCount > 0 && records != nullptr ? static_cast<miUint>(recordCount) : 0u,
                            records, passTable);
    // The direction is built inside the loop because channelRay sets state->ior, which has to
    // match the channel being traced.
    for (int k = 0; k < settings.channels; ++k) {
        const ChannelRay ray =
            channelRay(state, n, dotND, farIndex + dispersionStep * static_cast<miScalar>(k), index);
        tracer.traceChannel(k, ray, *result, *resultTransparency);
    }
    // There is no division by 3 under dispersion: each channel has summed only its own samples.
    if (settings.samples > 1) {
        kelo::scaleRgb(*result, 1.0f / static_cast<miScalar>(settings.samples));
        kelo::scaleRgb(*resultTransparency, 1.0f / static_cast<miScalar>(settings.samples));
    }
    // The tint is applied once here; the passes already had it through passWeight.
    kelo::scaleRgb(*result, t);
    kelo::scaleRgb(*resultTransparency, t);
}
