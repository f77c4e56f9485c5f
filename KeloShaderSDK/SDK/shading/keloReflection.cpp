/*
 * Gathers mirrored light by averaging one or more secondary rays, with a fallback colour for rays
 * that are not traced or hit nothing. compute_reflection lowers the ray weight in the shared
 * VornBaseState, gives up when too little importance is left, fixes the ray count and passes each
 * blurred direction to ReflectionTracer. After each ray its pass levels are added with the pass
 * weight, so sample and tracePassAdd have to stay paired in that order. Ray weight and
 * accumulators are changed in place for the rays and put back on return.
 */
#include "kelo/keloReflection.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloColorMath.h"
#include "foundation/keloConnectedCall.h"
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

#include <optional>

using kelo::operator*;
using kelo::operator+;
using kelo::operator-;

namespace {

constexpr miColor black{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr miScalar surfaceOffset = 0.01f;

// The base state's glow, matte and transparency, put back after the rays.
struct SavedAccumulators {
    // The copies are taken here, so this must be built before the first ray overwrites the three
    // fields.
    explicit SavedAccumulators(VornBaseState& base)
        : glow(base.glowSum), matte(base.matte), transparency(base.transparency) {}
    kelo::SavedValue<miColor> glow;
    kelo::SavedValue<miColor> matte;
    kelo::SavedValue<miColor> transparency;
};

// A reflected direction is kept above the surface.
miVector aboveSurface(miVector direction, const miVector& geometricNormal) {
    const miScalar across = kelo::dot(direction, geometricNormal);
    if (across < 0.0f) {
        // With a unit normal and across = -0.2 this adds 0.21 of the normal, which leaves the
        // direction 0.01 above the surface before it is normalised.
        direction = kelo::normalised(direction - geometricNormal * (across - surfaceOffset));
    }
    return direction;
}

// A light instance counts as a hit here as well as an object; a state without a child counts as a
// miss.
bool hitSomething(const miState* state) {
    const miState* child = state->child;
    return child != nullptr && (child->instance != 0 || child->lightInstance != 0);
}

// Holds what stays the same for all rays of one call. The base state, records and colour parameter
// are referenced, not owned, so they must outlive the tracer.
class ReflectionTracer {
  public:
    ReflectionTracer(miState* state, VornBaseState& base, const miColor* reflectedColor,
                     const miVector& normal, miScalar dotND, miUint recordCount, FrameBufferRecord* records,
                     const PassTypeTable* table)
        : state_(state), base_(base), reflectedColor_(reflectedColor), normal_(normal), dotND_(dotND),
          recordCount_(recordCount), records_(records), table_(table) {}

    // One ray along `direction`; its colour, or the fallback for a miss.
    miColor sample(miVector direction, bool traceRays, int samples, const miColor& passWeight) {
        // Corrected before the branch, so that the fallback is looked up along the same direction
        // a traced ray would take.
        direction = aboveSurface(direction, state_->normalGeom);
        if (traceRays) {
            // Reset for each traced ray, so that nothing an earlier one left is carried over. The
            // fallback path does not touch these fields, which is why compute_reflection saves
            // them only when it traces.
            base_.matte = black;
            base_.glowSum = black;
            base_.transparency = white;
            miColor c = black;
            mi_trace_reflection(&c, state_, &direction);
            if (hitSomething(state_)) {
                return c;
            }
            // The fallback stands for the whole missed ray: what its volume
            // left in the next depth's levels is dropped with its colour.
            tracePassInit(recordCount_, records_, state_);
        }
        return missed(direction, samples, passWeight);
    }

    // From the second ray on, the next depth's opacity starts afresh.
    void clearChildOpacity() {
        for (miUint k = 0; k < recordCount_; ++k) {
            // Records with no level one depth down are skipped; other contents of the level stay
            // as they are.
            if (FrameBufferLevel* child = kelo::levelAtDepth(state_, records_[k], 1)) {
                child->opacity = black;
            }
        }
    }

  private:
    // The reflected-colour input when it is connected (seen along the ray's
    // direction when there are several rays), else the environment.
    miColor missed(const miVector& direction, int samples, const miColor& passWeight) {
        if (reflectedColor_ != nullptr && kelo::isParameterConnected(state_, reflectedColor_)) {
            return samples > 1 ? reflectedColorAlong(direction)
                               : kelo::readParameter(state_, *reflectedColor_);
        }
        // With tracing switched off in the options a miss is black; a ray stopped only by the
        // depth limit or by hide still sees the environment.
        if (state_->options == nullptr || !state_->options->trace) {
            return black;
        }
        const miColor c = kelo::environmentColor(state_, direction, kelo::SecondaryRay::reflection);
        // Only the passes take passWeight. The returned colour stays unweighted, because
        // compute_reflection averages it later.
        kelo::addToBeautyPasses(state_, records_, table_, c * passWeight);
        return c;
    }

    miColor reflectedColorAlong(const miVector& direction) {
        const kelo::SavedValue<miVector> savedDirection(state_->dir);
        const kelo::SavedValue<miScalar> savedDot(state_->dot_nd);
        // Undoes the mirroring, so that the connected shader sees a view ray that would reflect
        // into `direction`. For the unblurred mirror direction this gives back state->dir exactly,
        // and with dotND = -0.8 the mirror's cosine of 0.8 becomes a dot_nd of -0.8 again.
        state_->dir = direction + normal_ * (2.0f * dotND_);
        state_->dot_nd = -kelo::dot(normal_, direction);
        miColor c = black;
        kelo::callConnectedColor(state_, reflectedColor_, c);
        return c;
    }

    miState* state_;
    VornBaseState& base_;
    const miColor* reflectedColor_;
    miVector normal_;
    miScalar dotND_;
    miUint recordCount_;
    FrameBufferRecord* records_;
    const PassTypeTable* table_;
};

} // namespace

// The result is the plain average of the rays: specular colour, weight and glow steer importance
// but are not multiplied into it, while the passes do receive specular and weight. Alpha stays 0.
void compute_reflection(miColor* result, float weight, const miColor* specularColor, float glowIntensity,
                        const miColor* reflectedColor, const int* reflectionLimit,
                        const float* reflectionBlur, const int* reflectionBlurLimit,
                        const int* reflectionRays, int hide, const miVector* normal, float dotND,
                        miState* state, int recordCount, FrameBufferRecord* records,
                        const PassTypeTable* passTable, const float* writeFactor) {
    if (result == nullptr) {
        return;
    }
    *result = black;
    const miColor specular = specularColor != nullptr ? *specularColor : black;
    VornBaseState* base = kelo::fetchVornBaseState(state);
    // Written as a negated comparison so that a NaN weight also ends here with a black result.
    if (!(weight > 0.0f) || kelo::rgbBelowZeroLimit(specular) || base == nullptr) {
        return;
    }
    const kelo::SavedValue<miColor> savedWeight(base->rayWeight);
    kelo::scaleRgb(base->rayWeight, specular * weight);
    // A glow above 1 raises the importance and may so earn more rays; a lower one does not reduce
    // it.
    if (glowIntensity > 1.0f) {
        kelo::scaleRgb(base->rayWeight, glowIntensity);
    }
    // Taken before the weight is divided among the rays, since both the cut-off and sampleCount
    // judge the reflection as a whole.
    const miScalar m = kelo::rgbMax(base->rayWeight);
    if (!(m > base->importanceLow)) {
        return;
    }
    const bool traceRays = state->options != nullptr && state->options->trace && hide == 0 &&
                           kelo::traceDepth(state) < kelo::readParameterOr(state, reflectionLimit, 0);
    const miVector n = normal != nullptr ? *normal : state->normal;
    const miVector mirror = state->dir - n * (2.0f * dotND);
    const kelo::BlurCone cone =
        kelo::blurCone(state, kelo::readParameterOr(state, reflectionBlur, 0.0f),
                       kelo::readParameterOr(state, reflectionBlurLimit, 0), base->reflectionBlurDepthLimit);
    const miInteger rays = kelo::reportedBoundedCount(state, kelo::reflectionRaysLimit,
                                                      kelo::readParameterOr(state, reflectionRays, 1));
    const int samples = kelo::sampleCount(cone, rays, m, *base);
    // Each ray carries an equal share: a weight of 0.8 over 4 rays leaves 0.2 for each.
    kelo::scaleRgb(base->rayWeight, 1.0f / static_cast<miScalar>(samples));
    std::optional<SavedAccumulators> savedAccumulators;
    if (traceRays) {
        savedAccumulators.emplace(*base);
    }
    // A count of 0 stands for missing records, so that the loops never index a null pointer.
    const miUint count = recordCount > 0 && records != nullptr ? static_cast<miUint>(recordCount) : 0u;
    tracePassInit(count, records, state);
    // Holds the division by the ray count, because passes are added ray by ray. Specular 0.8,
    // weight 0.5, 4 rays and a write factor of 1 give 0.1.
    const miColor passWeight = specular * (weight * (1.0f / static_cast<miScalar>(samples)) *
                                           (writeFactor != nullptr ? *writeFactor : 1.0f));
    ReflectionTracer tracer(state, *base, reflectedColor, n, dotND, count, records, passTable);
    kelo::BlurSampler sampler(state, samples);
    for (int i = 0; i < samples; ++i) {
        // The first ray needs no clearing, as tracePassInit has just run.
        if (i > 0) {
            tracer.clearChildOpacity();
        }
        kelo::addRgb(*result, tracer.sample(sampler.next(mirror, cone), traceRays, samples, passWeight));
        tracePassAdd(count, records, state, &passWeight, false);
    }
    if (samples > 1) {
        kelo::scaleRgb(*result, 1.0f / static_cast<miScalar>(samples));
    }
}
