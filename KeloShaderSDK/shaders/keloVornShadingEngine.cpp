// The shading engines: the material roots of the shading groups. The main
// engine owns the frame-buffer levels of its trace depth and resolves the
// surface's transparency; the simple and render-target engines only return a
// colour for eye rays.
#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloColorMath.h"
#include "foundation/keloConnectedCall.h"
#include "foundation/keloRenderModes.h"
#include "foundation/keloSavedValue.h"
#include "foundation/keloVectorMath.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "frameBuffers/keloFrameBufferTransparency.h"
#include "frameBuffers/keloShadingEngineLevels.h"
#include "frameBuffers/keloShadingEngineParameters.h"
#include "framework/keloUtilities.h"
#include "kelo/keloFrameBufferWriters.h"
#include "kelo/keloVornState.h"
#include "services/keloMessages.h"
#include "shaders/keloVornShadingEngineScopes.h"
#include "shading/keloSecondaryRayColor.h"
#include "shading/keloShadingStatePreparation.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

using kelo::operator*;
using kelo::operator+;
using kelo::operator-;

namespace {

constexpr miColor black{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor white{1.0f, 1.0f, 1.0f, 1.0f};
// Glow below this in every channel is not accumulated.
constexpr miScalar glowLimit = 0.004f;
// |N.I| below this is a grazing ray; its normal is pushed by this much.
constexpr miScalar grazingLimit = 1e-5f;
constexpr miScalar grazingPush = 0.0015f;
// States this deep trace nothing behind their surface.
constexpr int deepestAncestry = 256;
// Records whose level scratch fits on the call stack; more go to the heap.
constexpr miUint stackScratchRecords = 32;
// A result of at least this many bytes is a full SurfaceShaderReturnType.
constexpr miInteger fullResultSize = 64;

// The first four slots of a surface's result.
struct SurfaceResult {
    miColor colour;
    miColor glow;
    miColor matte; // VORN_NO_MATTE in red: none
    miColor transparency;
};

static_assert(sizeof(SurfaceResult) == fullResultSize,
              "the engine reads the surface result's first four slots");

SurfaceResult plainColourForm(const miColor& c) {
    return {c, black, {c.a, c.a, c.a, c.a}, black};
}

// What the surface returned: a full result, a plain colour, or nothing.
SurfaceResult readSurfaceResult(const void* evaluated, miInteger resultSize) {
    if (evaluated == nullptr) {
        return plainColourForm(black);
    }
    if (resultSize >= fullResultSize) {
        SurfaceResult full{};
        std::memcpy(&full, evaluated, sizeof full);
        return full;
    }
    miColor colour{};
    std::memcpy(&colour, evaluated, sizeof colour);
    return plainColourForm(colour);
}

bool anyRgbAtLeast(const miColor& c, miScalar limit) {
    return c.r >= limit || c.g >= limit || c.b >= limit;
}

bool anyGlow(const miColor& glow) {
    return glow.r > glowLimit || glow.g > glowLimit || glow.b > glowLimit;
}

miColor channelMax(const miColor& x, const miColor& y) {
    return {kelo::max(x.r, y.r), kelo::max(x.g, y.g), kelo::max(x.b, y.b), kelo::max(x.a, y.a)};
}

bool tooDeep(const miState* state) {
    int ancestors = 0;
    for (const miState* s = state->parent; s != nullptr && ancestors < deepestAncestry; s = s->parent) {
        ++ancestors;
    }
    return ancestors >= deepestAncestry;
}

// The current material's pass mask; the object instance's only when there is
// no current material. A material without a mask contributes to every pass.
kelo::PassMask shadedPassMask(miState* state) {
    miTag material = 0;
    if (mi_query(miQ_CURRENT_MATERIAL, state, 0, &material) && material != 0) {
        return kelo::PassMask::lookUp(state, material);
    }
    return kelo::PassMask::lookUp(state, state->instance);
}

// The level scratch of the transparency step: on the call stack for a few
// records, else (or when the string option asks for it) on the renderer's heap.
class LevelScratch {
  public:
    LevelScratch(miUint count, bool onHeap) {
        if (count > 0 && (onHeap || count > stackScratchRecords)) {
            heap_ = static_cast<FrameBufferLevelScratch*>(mi_mem_int_allocate(
                __FILE__, __LINE__, static_cast<size_t>(count) * sizeof(FrameBufferLevelScratch)));
            data_ = heap_;
        }
    }
    ~LevelScratch() {
        if (heap_ != nullptr) {
            mi_mem_int_release(__FILE__, __LINE__, heap_);
        }
    }
    LevelScratch(const LevelScratch&) = delete;
    LevelScratch& operator=(const LevelScratch&) = delete;

    // Null when the heap had no room.
    FrameBufferLevelScratch* data() { return data_; }

  private:
    FrameBufferLevelScratch local_[stackScratchRecords]{};
    FrameBufferLevelScratch* heap_ = nullptr;
    FrameBufferLevelScratch* data_ = local_;
};

// A grazing ray is shaded with the normal pushed towards the viewer.
void pushGrazingNormal(miState* state) {
    if (std::fabs(state->dot_nd) >= grazingLimit) {
        return;
    }
    state->normal = kelo::normalised(state->normal - state->dir * (state->dot_nd + grazingPush));
    state->dot_nd = kelo::dot(state->dir, state->normal);
}

// The shading engine's work for one ray.
class ShadingEngineCall {
  public:
    ShadingEngineCall(miState* state, VornBaseState& base, FrameBufferState* frameBufferState,
                      ShadingEngineParameters* paras, miScalar threshold, miVector* texList)
        : state_(state), base_(base), frameBufferState_(frameBufferState), paras_(paras),
          threshold_(threshold), texList_(texList) {}

    void run(miColor* result) {
        count_ = getFrameBufferInfo(state_, &table_, &records_);
        skip_ = kelo::renderMode(state_) == 2;
        const bool evaluate = prepareLevels();
        pushGrazingNormal(state_);
        const kelo::ShadingStateSnapshot snapshot(state_, base_, texList_);
        prepareShadingState(state_, false);
        base_.refractionRequest = 0;
        miInteger resultSize = 0;
        const auto surface = static_cast<miTag>(kelo::connectionEntry(state_, &paras_->surfaceShader));
        mi_query(miQ_FUNC_RESULT_SIZE, state_, surface, &resultSize);
        const void* evaluated =
            evaluate ? kelo::connectedParameterValue(state_, &paras_->surfaceShader) : nullptr;
        const SurfaceResult full = readSurfaceResult(evaluated, resultSize);
        const SurfaceResult plain = readSurfaceResult(evaluated, 0);
        evaluateExtraShaders();
        if (kelo::readParameter(state_, paras_->colorOnly) != 0) {
            shadeColourOnly(result, plain, snapshot);
        } else {
            shadeFull(result, full, snapshot);
        }
    }

  private:
    // True when the surface has to be evaluated.
    bool prepareLevels() {
        bool evaluate = count_ == 0 || frameBufferState_ == nullptr ||
                        (frameBufferState_->flags & FBS_TRACING_FOR_PASSES) == 0;
        if (!skip_ && count_ > 0) {
            mask_ = shadedPassMask(state_);
            evaluate = kelo::prepareFrameBufferLevels(state_, count_, records_, mask_) || evaluate;
        }
        return evaluate;
    }

    // Extra shaders run for their side effects, with pass writes skipped.
    void evaluateExtraShaders() {
        if (skip_ || count_ == 0 || (records_[0].flags & FB_WRITE_TO_BUFFER_GUARD) != 0 ||
            paras_->extraShaders.count <= 0) {
            return;
        }
        const kelo::WritesSkipped skipped(count_, records_);
        for (miInteger k = 0; k < paras_->extraShaders.count; ++k) {
            const miColor* element = kelo::parameterArrayElement(state_, paras_->extraShaders, k);
            if (element == nullptr) {
                break; // the rest lies outside the block too
            }
            kelo::connectedParameterValue(state_, element);
        }
    }

    void shadeColourOnly(miColor* result, const SurfaceResult& surface,
                         const kelo::ShadingStateSnapshot& snapshot) {
        *result = surface.colour;
        base_.matte.r = base_.matte.g = base_.matte.b = surface.colour.a;
        base_.transparency.r = base_.transparency.g = base_.transparency.b = 0.0f;
        pushDepthPlane(0.0f);
        snapshot.restore();
        const miColor largestTransparency = handUp(surface);
        if (!skip_ && count_ > 0) {
            traceForPassesOnly(largestTransparency);
        }
    }

    void shadeFull(miColor* result, SurfaceResult surface, const kelo::ShadingStateSnapshot& snapshot) {
        const bool seeThrough = kelo::luminance(surface.transparency) > 1.0f - threshold_;
        if (seeThrough && frameBufferState_ != nullptr) {
            frameBufferState_->flags |= FBS_SEE_THROUGH;
        }
        const bool alphaFromMatte = surface.matte.r != VORN_NO_MATTE;
        if (!alphaFromMatte) {
            surface.matte = black;
        }
        *result = {surface.colour.r, surface.colour.g, surface.colour.b, kelo::luminance(surface.matte)};
        const miColor largestTransparency = handUp(surface);
        const bool tracedBehind =
            resolveTransparency(result, surface, largestTransparency, seeThrough, alphaFromMatte);
        if (!seeThrough) {
            pushDepthPlane(kelo::luminance(surface.transparency));
        }
        if (kelo::renderMode(state_) != 0) {
            result->a = 1.0f;
        }
        snapshot.restore();
        if (frameBufferState_ != nullptr) {
            frameBufferState_->flags =
                tracedBehind ? frameBufferState_->flags | FBS_BEHIND_TRACED
                             : frameBufferState_->flags & ~static_cast<miUint>(FBS_BEHIND_TRACED);
        }
    }

    // The surface's transparency for the render-pass shaders, its opacity and
    // matte passes at depth 0, and the level values handed up. Returns the
    // largest transparency the records leave for what lies behind.
    miColor handUp(const SurfaceResult& surface) {
        if (frameBufferState_ != nullptr) {
            frameBufferState_->transparency = surface.transparency;
        }
        const miColor opaque = white - surface.transparency;
        if (kelo::traceDepth(state_) == 0 && !skip_ && count_ > 0) {
            addToPassType(PASS_OPACITY, opaque);
            addToPassType(PASS_MATTE_OPACITY, surface.matte);
        }
        refractionHandled_ =
            state_->options != nullptr && state_->options->trace && base_.refractionRequest != 0;
        return skip_ ? black : kelo::handUpFrameBufferLevels(state_, count_, records_, opaque);
    }

    void addToPassType(miInteger passType, const miColor& value) {
        const miInteger add = 1;
        const miInteger noFlags = 0;
        const miScalar unit = 1.0f;
        const bool noShadow = false;
        writeColorToFrameBuffers(state_, &value, records_, table_, &passType, &add, &noFlags, &unit,
                                 &noShadow, nullptr);
    }

    // True when a ray was traced behind the surface.
    bool resolveTransparency(miColor* result, const SurfaceResult& surface,
                             const miColor& largestTransparency, bool seeThrough, bool alphaFromMatte) {
        const bool wanted = (anyRgbAtLeast(surface.transparency, kelo::channelZero) && !refractionHandled_) ||
                            anyRgbAtLeast(largestTransparency, kelo::channelZero);
        if (!wanted) {
            keepSurfaceAlone(surface);
            miColor opacity{};
            if (kelo::inRasterizerMode(state_) && !mi_opacity_get(state_, &opacity)) {
                mi_opacity_set(state_, &white);
            }
            return false;
        }
        if (kelo::inRasterizerMode(state_)) {
            keepSurfaceAlone(surface);
            const miColor& t = surface.transparency;
            const miColor opacity{1.0f - t.r, 1.0f - t.g, 1.0f - t.b, kelo::luminance(surface.matte)};
            mi_opacity_set(state_, &opacity);
            return false;
        }
        return traceBehind(result, surface, largestTransparency, seeThrough, alphaFromMatte);
    }

    // The accumulators hold this surface alone.
    void keepSurfaceAlone(const SurfaceResult& surface) {
        if (anyGlow(surface.glow)) {
            base_.glowSum = {surface.glow.r, surface.glow.g, surface.glow.b, 1.0f};
        }
        base_.matte = surface.matte;
        base_.transparency = surface.transparency;
    }

    // Below the importance cut-off, or too deep, nothing is traced.
    bool mayTraceBehind() const {
        return kelo::rgbMax(base_.rayWeight) > base_.importanceLow && !tooDeep(state_);
    }

    bool traceBehind(miColor* result, const SurfaceResult& surface, const miColor& largestTransparency,
                     bool seeThrough, bool alphaFromMatte) {
        const kelo::SavedValue<miColor> savedWeight(base_.rayWeight);
        if (base_.transparencyWeightOff == 0) {
            kelo::scaleRgb(base_.rayWeight, channelMax(channelMax(largestTransparency, surface.transparency),
                                                       white - surface.matte));
        }
        miColor behind = black;
        const auto traceRay = [&] { behind = seeThrough ? traceContinued() : traceTransparent(surface); };
        if (!mayTraceBehind() || !withLevelsSetAside(seeThrough, traceRay)) {
            return traceNothing(surface);
        }
        if (!refractionHandled_) {
            compositeOverBehind(result, surface, behind, alphaFromMatte);
        }
        if (!skip_ && (state_->child == nullptr || state_->child->instance == 0)) {
            addBackground(behind);
        }
        return true;
    }

    // Runs `traceRay` with the levels of this depth set aside, then composites
    // them over what the ray left there. False (nothing traced) when the heap
    // has no room for them. With frame-buffer work skipped the levels stay as
    // they are.
    template <typename Trace> bool withLevelsSetAside(bool seeThrough, const Trace& traceRay) {
        if (skip_) {
            traceRay();
            return true;
        }
        LevelScratch scratch(count_, onHeap());
        if (scratch.data() == nullptr) {
            return false;
        }
        kelo::saveFrameBufferLevels(state_, scratch.data(), count_, records_);
        traceRay();
        kelo::compositeFrameBufferLevels(state_, refractionHandled_, seeThrough, scratch.data(), count_,
                                         records_);
        return true;
    }

    // No ray behind: unless the surface handles its transmission itself, the
    // accumulators hold it alone.
    bool traceNothing(const SurfaceResult& surface) {
        if (!refractionHandled_) {
            keepSurfaceAlone(surface);
        }
        return false;
    }

    bool onHeap() const {
        return frameBufferState_ != nullptr && (frameBufferState_->flags & FBS_SCRATCH_ON_HEAP) != 0;
    }

    miColor traceContinued() {
        miColor behind = black;
        mi_trace_continue(&behind, state_);
        return behind;
    }

    // An opaque surface traces only for the records that see through it.
    miColor traceTransparent(const SurfaceResult& surface) {
        const bool forPassesOnly = count_ > 0 && kelo::rgbBelowZeroLimit(surface.transparency) &&
                                   kelo::rgbBelowZeroLimit(white - surface.matte);
        const kelo::TransparentRayScope scope(state_, frameBufferState_, forPassesOnly);
        miColor behind = black;
        mi_trace_transparent(&behind, state_);
        return behind;
    }

    void compositeOverBehind(miColor* result, const SurfaceResult& surface, const miColor& behind,
                             bool alphaFromMatte) {
        const miColor& t = surface.transparency;
        result->r += behind.r * t.r;
        result->g += behind.g * t.g;
        result->b += behind.b * t.b;
        if (anyGlow(surface.glow)) {
            kelo::addRgb(base_.glowSum, surface.glow);
            base_.glowSum.a += 1.0f;
        }
        if (alphaFromMatte) {
            result->a += (1.0f - result->a) * behind.a;
            miColor& m = base_.matte;
            m = {m.r + (1.0f - m.r) * surface.matte.r, m.g + (1.0f - m.g) * surface.matte.g,
                 m.b + (1.0f - m.b) * surface.matte.b, m.a};
        } else {
            base_.matte = surface.matte;
        }
        kelo::scaleRgb(base_.transparency, t);
    }

    // A ray behind that hit nothing brings the background into the beauty passes.
    void addBackground(const miColor& behind) {
        if (count_ == 0 || table_ == nullptr) {
            return;
        }
        for (const miInteger passType : {PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW}) {
            const PassTypeRange range = table_->types[passType];
            for (miInteger k = range.first; k < range.first + range.count; ++k) {
                if (FrameBufferLevel* level = kelo::levelAtDepth(state_, records_[k])) {
                    level->passedValue = level->passedValue + behind * (white - level->opacity);
                }
            }
        }
    }

    // A colour-only surface is opaque in its colour, but records that see
    // through it still take what lies behind.
    void traceForPassesOnly(const miColor& largestTransparency) {
        const kelo::SavedValue<miColor> savedWeight(base_.rayWeight);
        kelo::scaleRgb(base_.rayWeight, largestTransparency);
        if (!mayTraceBehind() || kelo::inRasterizerMode(state_)) {
            return;
        }
        withLevelsSetAside(false, [&] {
            const kelo::TransparentRayScope scope(state_, frameBufferState_, true);
            if (kelo::anyFrameBufferNeedsBehind(state_, refractionHandled_, false, count_, records_)) {
                miColor ignored = black;
                mi_trace_transparent(&ignored, state_);
            }
        });
    }

    // In rasterizer mode with depth recording, the surface's entry on the
    // depth-plane stack: its transparency luminance and its depth.
    void pushDepthPlane(miScalar transparencyLuminance) {
        if (base_.depthRecording == 0 || !kelo::inRasterizerMode(state_)) {
            return;
        }
        auto* element = static_cast<unsigned char*>(stack_push(&base_.depthPlaneStack));
        if (element == nullptr) {
            return;
        }
        const miScalar* plane = base_.depthPlane;
        const miVector& p = state_->point;
        const miScalar entry[2] = {transparencyLuminance,
                                   plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3]};
        std::memcpy(element + STACK_LINK_SIZE, entry, sizeof entry);
    }

    miState* state_;
    VornBaseState& base_;
    FrameBufferState* frameBufferState_;
    ShadingEngineParameters* paras_;
    miScalar threshold_;
    miVector* texList_;
    miUint count_ = 0;
    PassTypeTable* table_ = nullptr;
    FrameBufferRecord* records_ = nullptr;
    kelo::PassMask mask_;
    bool skip_ = false;
    bool refractionHandled_ = false;
};

// The surface shader is connected (entries 0, -2 and -1 are not).
bool surfaceConnected(const miState* state, const ShadingEngineParameters* paras) {
    const miInteger entry = kelo::connectionEntry(state, &paras->surfaceShader);
    return entry != miCONNECTION_NONE && entry != miCONNECTION_UNSET && entry != miCONNECTION_INVALID;
}

// The colour parameter: the result of its connected shader when it has one and
// the call succeeds, else the stored colour; alpha from the alpha parameter.
miColor engineColour(miState* state, ColorShadingEngineParameters* paras) {
    miColor colour = paras->color;
    kelo::callConnectedColor(state, &paras->color, colour);
    colour.a = kelo::readParameter(state, paras->alpha);
    return colour;
}

// Eye rays with a base state are shaded; the footprint is prepared for them.
bool prepareEyeRay(miState* state) {
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (state->type != miRAY_EYE || base == nullptr) {
        return false;
    }
    prepareShadingState(state, true);
    base->refractionRequest = 0;
    return true;
}

// (rx + 0.5) / size of a raster position; 0 for an image without pixels.
double rasterFraction(miScalar position, miInteger size) {
    return size > 0 ? (static_cast<double>(position) + 0.5) / static_cast<double>(size) : 0.0;
}

// Texture vector 0 becomes the pixel's position within the image.
void setImageCoordinates(miState* state) {
    if (state->texList == nullptr || state->camera == nullptr) {
        return;
    }
    state->texList[0] = {static_cast<miScalar>(rasterFraction(state->rasterX, state->camera->xResolution)),
                         static_cast<miScalar>(rasterFraction(state->rasterY, state->camera->yResolution)),
                         0.0f};
}

} // namespace

KELO_SHADER_VERSION(keloVornShadingEngine)
KELO_SHADER_INIT(keloVornShadingEngine, miState*, ShadingEngineParameters*, miBoolean*) {}
KELO_SHADER(keloVornShadingEngine, miColor* result, miState* state, ShadingEngineParameters* paras) {
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    VornBaseState* base = kelo::fetchVornBaseState(state);
    FrameBufferState* frameBufferState = getFrameBufferState(state);
    const miScalar threshold = kelo::readParameter(state, paras->transparencyThreshold);
    miVector* const texList = state->texList;
    if (frameBufferState != nullptr) {
        frameBufferState->flags &= ~static_cast<miUint>(FBS_SEE_THROUGH);
        frameBufferState->transparency = black;
    }
    if (base == nullptr) {
        kelo::reportWarning("vorn_shadingengine(): Internal state error.");
        return miFALSE;
    }
    if (!surfaceConnected(state, paras)) {
        kelo::reportWarning("vorn_shadingengine(): Cannot evaluate surface shader.");
        return miFALSE;
    }
    ShadingEngineCall(state, *base, frameBufferState, paras, threshold, texList).run(result);
    return miTRUE;
}

KELO_SHADER_VERSION(keloVornSimpleShadingEngine)
KELO_SHADER_INIT(keloVornSimpleShadingEngine, miState*, ColorShadingEngineParameters*, miBoolean*) {}
KELO_SHADER(keloVornSimpleShadingEngine, miColor* result, miState* state,
            ColorShadingEngineParameters* paras) {
    if (result == nullptr || state == nullptr || paras == nullptr || !prepareEyeRay(state)) {
        return miFALSE;
    }
    *result = engineColour(state, paras);
    return miTRUE;
}

KELO_SHADER_VERSION(keloVornRenderTargetShadingEngine)
KELO_SHADER_INIT(keloVornRenderTargetShadingEngine, miState*, ColorShadingEngineParameters*, miBoolean*) {}
KELO_SHADER(keloVornRenderTargetShadingEngine, miColor* result, miState* state,
            ColorShadingEngineParameters* paras) {
    if (result == nullptr || state == nullptr || paras == nullptr || !prepareEyeRay(state)) {
        return miFALSE;
    }
    setImageCoordinates(state);
    *result = engineColour(state, paras);
    return miTRUE;
}
