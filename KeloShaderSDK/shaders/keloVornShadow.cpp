// The shadow shaders: keloVornFastShadow blocks the light, keloVornShadow
// attenuates it by the surface's transparency (weaker towards grazing angles,
// and in segment mode stronger for short segments). Both scale the shadow
// passes' transmissions through the light loop as they attenuate the light.
#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloParameters.h"
#include "foundation/keloVectorMath.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "framework/keloUtilities.h"
#include "kelo/keloLightLoop.h"
#include "kelo/keloVornState.h"
#include "services/keloMessages.h"
#include "shaders/keloShadowParameters.h"

#include <cmath>

namespace {

using kelo::readParameter;

// A colour passes light when one of red, green and blue reaches this.
constexpr miScalar passingLight = 1e-5f;
// The footprint connected textures see while the transparency is evaluated.
constexpr miVector pointFootprint{1e-8f, 1e-8f, 0.0f};
constexpr miUchar segmentShadowMode = 's';

bool passesLight(const miColor& c) {
    return c.r >= passingLight || c.g >= passingLight || c.b >= passingLight;
}

bool segmentMode(const miState* state) {
    return state->options != nullptr && state->options->shadow == segmentShadowMode;
}

// Both texture filter footprints shrunk to a point, restored on destruction.
class PointFootprint {
  public:
    explicit PointFootprint(VornBaseState& base)
        : base_(base), texture_(base.textureFootprint), pixel_(base.pixelFootprint) {
        base.textureFootprint = pointFootprint;
        base.pixelFootprint = pointFootprint;
    }
    ~PointFootprint() {
        base_.textureFootprint = texture_;
        base_.pixelFootprint = pixel_;
    }
    PointFootprint(const PointFootprint&) = delete;
    PointFootprint& operator=(const PointFootprint&) = delete;

  private:
    VornBaseState& base_;
    miVector texture_;
    miVector pixel_;
};

void scaleRgb(miColor& c, miScalar f) {
    c.r *= f;
    c.g *= f;
    c.b *= f;
}

miScalar raisedTowardsWhite(miScalar value, miScalar t) {
    const miScalar raised = t < 1.0f ? value * t + (1.0f - t) : value;
    return raised > 1.0f ? 1.0f : raised;
}

// A segment shorter than the translucence depth passes more light, in
// proportion to how much shorter it is.
void applyTranslucence(miColor& T, double segmentLength, miScalar depth) {
    if (depth == 0.0f) {
        return;
    }
    const miScalar t = static_cast<miScalar>(segmentLength) / depth;
    T.r = raisedTowardsWhite(T.r, t);
    T.g = raisedTowardsWhite(T.g, t);
    T.b = raisedTowardsWhite(T.b, t);
}

// The surface's transmission for this shadow ray.
miColor transmission(miState* state, const ShadowParameters& paras, bool segments) {
    miColor T = readParameter(state, paras.transparency);
    if (!segments) {
        state->dot_nd = kelo::dot(state->normal, state->dir);
    }
    const miScalar f =
        1.0f - (1.0f - std::fabs(state->dot_nd)) * readParameter(state, paras.angleAttenuation);
    scaleRgb(T, f > 0.0f ? f : 0.0f);
    if (segments && state->dot_nd < 0.0f) {
        applyTranslucence(T, state->dist, readParameter(state, paras.translucenceDepth));
    }
    return T;
}

// Segment mode: the light arriving from the segments beyond this surface.
void continueSegments(miColor* result, miState* state, miTag refractionVolume) {
    state->refractionVolume = refractionVolume;
    mi_trace_shadow_seg(result, state);
}

// The shadow passes' transmissions scaled by this occluder; true while some still passes light.
bool scaleShadowPasses(miState* state, const miColor& T) {
    FrameBufferRecord* records = nullptr;
    const miUint count = getFrameBufferInfo(state, nullptr, &records);
    return applyShadowTransparencyToFrameBuffers(static_cast<int>(count), records, &T, false, state);
}

bool shadow(miColor* result, miState* state, const ShadowParameters& paras, bool continuesSegments) {
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (base == nullptr) {
        kelo::reportWarning("vorn_shadow(): Internal state error.");
        return false;
    }
    const bool segments = segmentMode(state);
    const bool continues = segments && continuesSegments;
    if (state->dist == 0.0) {
        if (continues) {
            continueSegments(result, state, 0);
        }
        return passesLight(*result);
    }
    miColor T{};
    {
        const PointFootprint footprint(*base);
        T = transmission(state, paras, segments);
    }
    if (!passesLight(T)) {
        *result = VORN_BLACK;
        return scaleShadowPasses(state, T);
    }
    if (continues) {
        continueSegments(result, state, state->volume);
    }
    result->r *= T.r;
    result->g *= T.g;
    result->b *= T.b;
    const bool shadowPassesLit = scaleShadowPasses(state, T);
    return passesLight(*result) || shadowPassesLit;
}

} // namespace

KELO_SHADER_VERSION(keloVornFastShadow)
KELO_SHADER_VERSION(keloVornShadow)

KELO_SHADER(keloVornFastShadow, miColor* result, miState* state, void*) {
    if (result == nullptr || state == nullptr) {
        return miFALSE;
    }
    const bool shadowPassesLit = scaleShadowPasses(state, BLACK);
    *result = BLACK;
    return shadowPassesLit ? miTRUE : miFALSE;
}

// The renderer's fourth argument is null when the shader is to continue the
// segments beyond itself.
KELO_SHADER(keloVornShadow, miColor* result, miState* state, const ShadowParameters* paras,
            void* segmentArgument) {
    if (result == nullptr || paras == nullptr) {
        return miFALSE;
    }
    return shadow(result, state, *paras, segmentArgument == nullptr) ? miTRUE : miFALSE;
}
