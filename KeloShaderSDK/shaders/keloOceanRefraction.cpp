/*
 * Finds the colour seen through a water surface, averaged over blurred rays, and how much
 * transparency is left after the distance travelled. oceanRefraction settles the cases that need
 * no rays, then waterRay picks a central direction and WaterTracer adds one blurred sample at a
 * time to three sums. Rays report back through shared state, the child's distance and the base
 * state's transparency, so each sample resets these before tracing and reads them afterwards.
 */
#include "shaders/keloOceanRefraction.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloColorMath.h"
#include "foundation/keloSavedValue.h"
#include "foundation/keloVectorMath.h"
#include "frameBuffers/keloBeautyPasses.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "kelo/keloVornState.h"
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

// The refracted direction into the water, or the mirror direction under total
// internal reflection (k < 0); the state's index is set for the ray.
struct WaterRay {
    miVector direction;
    miScalar k;
    bool reflected() const { return k < 0.0f; }
};

WaterRay waterRay(miState* state, miScalar index) {
    // An index that is not positive would divide by zero; it bends nothing.
    const miScalar own = index > 0.0f ? index : 1.0f;
    // A ray already in a medium of the water's index is taken to be leaving it, so the far side
    // gets index 1. With iorIn 1.33, index 1.33 and dot_nd -0.5, q is 1.33 and k is 1 - 0.75 x
    // 1.77 = -0.33, a total reflection; from iorIn 1 the same view gives q = 0.75 and refracts.
    const miScalar n = state->iorIn == own ? 1.0f : own;
    const miScalar q = state->iorIn / n;
    const miScalar dotND = state->dot_nd;
    const miVector& N = state->normal;
    const miScalar k = 1.0f - (1.0f - dotND * dotND) * q * q;
    if (k < 0.0f) {
        // The mirrored ray gets the water's own index, not n, which is 1 for a ray that was
        // leaving the water.
        state->ior = own;
        return {state->dir - N * (2.0f * dotND), k};
    }
    state->ior = n;
    return {state->dir * q + N * (std::fabs(dotND) * q - std::sqrt(k)), k};
}

// What the water lets through over the ray's distance: T^(distance x scale)
// per channel, alpha kept; a traced ray that hit nothing brings nothing.
miColor absorption(const miState* state, const OceanRefractionSettings& s, bool traced, miScalar alpha) {
    const miState* child = state->child;
    // The distance was zeroed before the trace, so a positive one belongs to this ray. A channel
    // of 0.5 over distance 4 at scale 0.5 gives 0.5^2 = 0.25.
    if (child != nullptr && child->dist > 0.0) {
        const auto d = static_cast<miScalar>(child->dist) * s.scale;
        const miColor& T = s.transparency;
        // Negative channels are raised to 0 first, since a fractional power of a negative number
        // is NaN.
        return {std::pow(std::fmax(T.r, 0.0f), d), std::pow(std::fmax(T.g, 0.0f), d),
                std::pow(std::fmax(T.b, 0.0f), d), alpha};
    }
    // Black also has alpha 0, and the caller feeds each alpha into the next sample, so after one
    // traced miss later hits keep alpha 0.
    return traced ? black : s.transparency;
}

class WaterTracer {
  public:
    WaterTracer(miState* state, VornBaseState& base, const OceanRefractionSettings& settings,
                const WaterRay& ray, miUint recordCount, FrameBufferRecord* records,
                const PassTypeTable* table, miScalar writeFactor)
        : state_(state), base_(base), s_(settings), ray_(ray), count_(recordCount), records_(records),
          table_(table), writeFactor_(writeFactor), traced_(kelo::traceDepth(state) < settings.limit) {}

    // One ray in direction D, its colour absorbed into out, transparency and through.
    void sample(const miVector& D, int samples, miColor& out, miColor& transparency, miColor& through) {
        tracePassInit(count_, records_, state_);
        miVector direction = kelo::keptOnSide(D, state_->normalGeom, ray_.k);
        base_.glowSum = black;
        base_.transparency = white;
        if (state_->child != nullptr) {
            state_->child->dist = 0.0;
        }
        // The trace calls' return values are not checked, so a ray that writes no colour counts as
        // black.
        miColor s = black;
        trace(direction, s);
        f_ = absorption(state_, s_, traced_, f_.a);
        kelo::addRgb(out, s * f_);
        kelo::addRgb(transparency, f_ * base_.transparency);
        kelo::addRgb(through, f_);
        const miScalar share = 1.0f / static_cast<miScalar>(samples);
        if (traced_) {
            // The caller averages only its three sums, so the share of this sample has to be
            // applied to the passes here.
            const miColor weight = f_ * (writeFactor_ * share);
            tracePassAdd(count_, records_, state_, &weight, !ray_.reflected());
        } else if (count_ > 0) {
            const miColor seen{s.r * f_.r * share, s.g * f_.g * share, s.b * f_.b * share,
                               s.a * f_.a * share};
            kelo::addToBeautyPasses(state_, records_, table_, seen);
        }
    }

  private:
    void trace(miVector& direction, miColor& s) {
        if (!traced_) {
            s = kelo::environmentColor(state_, direction, kelo::SecondaryRay::refraction);
        } else if (ray_.reflected()) {
            mi_trace_reflection(&s, state_, &direction);
        } else {
            state_->refractionVolume = state_->volume;
            mi_trace_refraction(&s, state_, &direction);
        }
    }

    miState* state_;
    VornBaseState& base_;
    const OceanRefractionSettings& s_;
    WaterRay ray_;
    miUint count_;
    FrameBufferRecord* records_;
    const PassTypeTable* table_;
    miScalar writeFactor_;
    bool traced_;
    miColor f_ = white; // the last ray's absorption; its alpha carries over
};

} // namespace

// The parameters through and transparency have the same type and come here in the opposite order
// to WaterTracer::sample, so a swapped call would still compile.
void oceanRefraction(miColor* out, miColor* through, miColor* transparency, const OceanRefractionSettings& s,
                     miState* state, miUint recordCount, FrameBufferRecord* records,
                     const PassTypeTable* table, miScalar writeFactor) {
    *out = black;
    const miColor& T = s.transparency;
    if (kelo::rgbBelowZeroLimit(T)) {
        *transparency = *through = black;
        return;
    }
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (s.request == 0 || base == nullptr || state->options == nullptr || !state->options->trace) {
        *transparency = *through = T;
        return;
    }
    const kelo::SavedValue<miColor> savedWeight(base->rayWeight);
    const miScalar w = kelo::rgbMax(base->rayWeight);
    *transparency = *through = black;
    // Written as a negation so that a NaN weight also stops here, with all three outputs black.
    if (!(w > base->importanceLow)) {
        return;
    }
    const WaterRay ray = waterRay(state, s.index);
    const kelo::BlurCone cone = kelo::blurCone(state, s.blur, s.blurLimit, base->refractionBlurDepthLimit);
    const int samples = kelo::sampleCount(cone, s.rays, w, *base);
    // Divides the weight among the samples, so 0.8 over 4 rays leaves 0.2 for each; sampleCount
    // needs the undivided weight and therefore runs first.
    kelo::scaleRgb(base->rayWeight, 1.0f / static_cast<miScalar>(samples));
    const kelo::SavedValue<miColor> savedGlow(base->glowSum);
    const kelo::SavedValue<miColor> savedTransparency(base->transparency);
    kelo::BlurSampler sampler(state, samples);
    // Null records become a count of 0, which keeps the untraced branch of sample from writing
    // passes.
    WaterTracer tracer(state, *base, s, ray, records != nullptr ? recordCount : 0u, records, table,
                       writeFactor);
    for (int i = 0; i < samples; ++i) {
        tracer.sample(sampler.next(ray.direction, cone), samples, *out, *transparency, *through);
    }
    if (samples > 1) {
        const miScalar share = 1.0f / static_cast<miScalar>(samples);
        kelo::scaleRgb(*out, share);
        kelo::scaleRgb(*transparency, share);
        kelo::scaleRgb(*through, share);
    }
}
