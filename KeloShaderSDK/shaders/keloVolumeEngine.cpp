// keloVornVolumeEngine: a volume shader that renders the scene's volume
// primitives along each ray segment it is called for. Their samples are
// integrated front to back into a colour, glow, matte and transmission that
// are composited over the ray's result, its frame-buffer levels and the base
// state's accumulators; shadow and light rays are dimmed by the transmission.
#include "shaders/keloVolumeEngine.h"
#include "services/keloMessages.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloVectorMath.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "kelo/keloConstants.h"
#include "kelo/keloLightLoop.h"
#include "kelo/keloTimeSampler.h"
#include "kelo/keloVornState.h"
#include "volumes/keloVolumeGathering.h"
#include "volumes/keloVolumeIntegration.h"
#include "volumes/keloVolumePasses.h"
#include "volumes/keloVolumeSampling.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

using kelo::volumes::VolumeIntegral;
using kelo::volumes::VolumeLevelPasses;
using kelo::volumes::VolumePassMasks;
using kelo::volumes::VolumePassSink;

// Samples the gathered primitives along a ray onto a stack, moves the samples into an array,
// integrates them and lays the outcome over the incoming result. The constructor fills the
// primitive tables, the calls read them and the destructor releases them. A call first passes
// guards against self-calls, empty tables and light already spent, and may turn a light ray into a
// shadow ray. The volume is then collected once, and again over the shutter when a called shader
// raised the motion bit. Shadow rays take only the transmission; other rays also update passes,
// accumulators and, when recorded, depth.
constexpr miScalar passingLight = 1e-5f;
// Glow that stays at or below this in each channel is left out of the glow sum.
constexpr miScalar visibleGlow = 0.004f;
constexpr miColor black{0.0f, 0.0f, 0.0f, 0.0f};

// Shared by all instances and threads of the shader, hence atomic.
std::atomic<bool> toldOfPrimitiveMaterialUse{false};

// One channel with enough light suffices, so a purely red light still passes.
bool passesLight(const miColor& c) {
    return c.r >= passingLight || c.g >= passingLight || c.b >= passingLight;
}

// A shadow pass of the current light still has light the volume could take away.
bool shadowPassNeedsRay(miUint count, const FrameBufferRecord* records) {
    // The null test is part of the loop condition, so a call without records finds no pass.
    for (miUint k = 0; records != nullptr && k < count; ++k) {
        const FrameBufferRecord& r = records[k];
        if ((r.flags & FB_INCLUDE_SHADOWS) != 0 && (r.flags & FB_LIGHT_CONTRIBUTES) != 0 &&
            passesLight(r.shadowTransmission)) {
            return true;
        }
    }
    return false;
}

// Eye rays start at the camera's near clipping plane.
void startAtNearPlane(miState* state) {
    if (state->camera == nullptr) {
        return;
    }
    miVector d;
    mi_vector_to_camera(state, &d, &state->dir);
    // Such a ray runs parallel to the clipping plane and never crosses it; the division below
    // would fail.
    if (d.z == 0.0f) {
        return;
    }
    // The camera looks down its negative z axis. A near distance of 0.1 and d.z = -0.5 give s =
    // 0.2; a ray pointing backwards gives a negative s and keeps its origin.
    const miScalar s = -state->camera->clipNear / d.z;
    if (!std::isfinite(s) || !(s > 0.0f)) {
        return;
    }
    miVector o;
    mi_point_to_camera(state, &o, &state->org);
    const miVector moved = kelo::operator+(o, kelo::operator*(d, s));
    mi_point_from_camera(state, &state->org, &moved);
    // The distance was measured from the old origin, so it is taken again for a ray that ended on
    // an instance. A distance of 0 or less is left as it is.
    if (state->instance != 0 && state->dist > 0.0) {
        state->dist = kelo::length(kelo::operator-(state->org, state->point));
    }
}

// A light ray turned round into a shadow ray from the lit point to the light.
miState shadowRayOf(miState* light) {
    // Works on a copy, so the light ray's own state stays unchanged. Swapping the end points and
    // negating the direction keeps the length, and dist therefore remains valid.
    miState shadow = *light;
    shadow.parent = light;
    shadow.type = miRAY_SHADOW;
    shadow.org = light->point;
    shadow.dir = kelo::operator-(light->dir);
    shadow.point = light->org;
    return shadow;
}

// For one call: a texture list for the volume materials when the state has
// none, and the motion request bit cleared; both restored at the end.
class CallScope {
  public:
    // The entry value of the motion bit is recorded in the initialiser list, before the body
    // clears the bit.
    CallScope(miState* state, VornBaseState& base)
        : state_(state), base_(base), motionOnEntry_((base.flags & VORN_BIT_MOTION) != 0) {
        miBoolean hasTextures = miFALSE;
        if (!mi_query(miQ_TEXTURE_LIST, state, 0, &hasTextures) || !hasTextures ||
            state->texList == nullptr) {
            replacedTextures_ = true;
            textures_ = state->texList;
            // Points into this object, so the scope must outlive each shader call that may read
            // texture coordinates; for the same reason it cannot be copied.
            state->texList = &scratch_;
        }
        // Once cleared, a bit found set later can only come from a shader called within this
        // scope.
        base.flags &= ~VORN_BIT_MOTION;
    }
    ~CallScope() {
        // Puts back the entry value in both directions: a request raised during the call does not
        // reach the caller.
        base_.flags = motionOnEntry_ ? (base_.flags | VORN_BIT_MOTION) : (base_.flags & ~VORN_BIT_MOTION);
        if (replacedTextures_) {
            state_->texList = textures_;
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    // A called shader asked for time sampling, and it was not asked for already.
    bool motionRequested() const { return !motionOnEntry_ && (base_.flags & VORN_BIT_MOTION) != 0; }

  private:
    miState* state_;
    VornBaseState& base_;
    bool motionOnEntry_;
    bool replacedTextures_ = false;
    miVector* textures_ = nullptr;
    miVector scratch_{0.0f, 0.0f, 0.0f};
};

// Passes of the repeated time samples are not written.
class NoPasses final : public VolumePassSink {
  public:
    void write(const miColor&, const miColor&, const miColor&, const VolumePrimitive*) override {}
};

// What one pass along the ray yields. A count of 0 means no usable sample was found, and a depth
// of 0 means there is no depth to record.
struct Collected {
    miUint count = 0;
    VolumeIntegral integral;
    miScalar depth = 0.0f;
};

void addRgb(miColor& sum, const miColor& c) {
    sum.r += c.r;
    sum.g += c.g;
    sum.b += c.b;
}

void scaleRgb(miColor& c, miScalar f) {
    c.r *= f;
    c.g *= f;
    c.b *= f;
}

bool glowShows(const miColor& g) {
    return g.r > visibleGlow || g.g > visibleGlow || g.b > visibleGlow;
}

miScalar clamp01(miScalar x) {
    return kelo::clamp(x, 0.0f, 1.0f);
}

// The volume over the ray's result and the base state's accumulators.
void compositeResult(miColor* result, VornBaseState& base, const miColor& C, const miColor& G,
                     const miColor& M, bool hasMatte, const miColor& T) {
    const miScalar lumM = kelo::luminance(M);
    const bool glows = glowShows(G);
    // An opaque volume hides what lies behind it, so result, matte and transparency are replaced
    // instead of blended. The old glow is replaced only if the volume itself glows visibly.
    if (T.r <= 0.0f && T.g <= 0.0f && T.b <= 0.0f) {
        *result = miColor{C.r, C.g, C.b, lumM};
        if (glows) {
            base.glowSum = miColor{G.r, G.g, G.b, 1.0f};
        }
        base.matte = M;
        base.transparency = T;
        return;
    }
    *result = miColor{result->r * T.r + C.r, result->g * T.g + C.g, result->b * T.b + C.b, result->a};
    if (hasMatte) {
        // The matte covers part of what is still open: an alpha of 0.5 and a matte luminance of
        // 0.5 give 0.75.
        result->a += (1.0f - result->a) * lumM;
    }
    if (glows) {
        addRgb(base.glowSum, G);
        // The alpha of the glow sum counts the contributions, which is why the opaque case sets it
        // to 1.
        base.glowSum.a += 1.0f;
    }
    if (hasMatte) {
        miColor& b = base.matte;
        b = miColor{b.r + (1.0f - b.r) * M.r, b.g + (1.0f - b.g) * M.g, b.b + (1.0f - b.b) * M.b, b.a};
    } else {
        // Without a matte the one accumulated so far is cleared, not kept.
        base.matte = black;
    }
    miColor& t = base.transparency;
    // Transmissions multiply: 0.5 behind 0.4 leaves 0.2. The old alpha is kept.
    t = miColor{clamp01(t.r * T.r), clamp01(t.g * T.g), clamp01(t.b * T.b), t.a};
}

// In rasterizer mode the volume's entry on the depth-plane stack.
void recordDepth(VornBaseState& base, miScalar depth, const miColor& T) {
    const miScalar lumT = kelo::luminance(T);
    // Without a depth of its own the volume adds no entry but dims the luminance of the topmost
    // one, if there is one.
    if (depth == 0.0f) {
        if (auto* top = static_cast<unsigned char*>(base.depthPlaneStack.top)) {
            miScalar luminance = 0.0f;
            // The payload starts behind the link header as raw bytes, so it is read and written
            // with memcpy. Luminance comes first and depth second, as in the entry pushed below.
            std::memcpy(&luminance, top + STACK_LINK_SIZE, sizeof luminance);
            luminance *= lumT;
            std::memcpy(top + STACK_LINK_SIZE, &luminance, sizeof luminance);
        }
        return;
    }
    // When no element can be pushed, the depth is left unrecorded.
    if (auto* element = static_cast<unsigned char*>(stack_push(&base.depthPlaneStack))) {
        const miScalar entry[2] = {lumT, depth};
        std::memcpy(element + STACK_LINK_SIZE, entry, sizeof entry);
    }
}

} // namespace

class VolumeEngineClass
    : public Material<VolumeEngineParameters, ShaderHelper<VolumeEngineParameters>, kelo::shaderVersion> {
  public:
    VolumeEngineClass(miState* initState, const VolumeEngineParameters* initParameters)
        : Material(initState, initParameters) {
        writeOperation = 1;
        writeFlags = 0;
        writeFactor = 1.0f;
        // Done once at construction; the calls are const and find the tables filled.
        kelo::volumes::gatherVolumePrimitives(initState, initParameters->primitiveInstances, tables_);
    }
    ~VolumeEngineClass() override { kelo::volumes::releaseVolumeTables(tables_); }
    VolumeEngineClass(const VolumeEngineClass&) = delete;
    VolumeEngineClass& operator=(const VolumeEngineClass&) = delete;

    bool operator()(miColor* result, miState* callState, const VolumeEngineParameters* callParameters) const;

  private:
    // Checks this call's parameters and the tables gathered at construction, since either may be
    // empty.
    bool hasPrimitives(const VolumeEngineParameters* callParameters) const {
        return callParameters != nullptr && callParameters->primitiveInstances.count > 0 &&
               tables_.primitives != nullptr && tables_.primitives->count > 0;
    }
    Collected collectSamples(miState* ray, VornBaseState& base, bool withDepth, VolumePassSink& passes) const;
    void sampleOverTime(Collected& collected, miState* ray, VornBaseState& base, bool withDepth) const;
    bool render(miColor* result, miState* ray, VornBaseState& base, miUint count, FrameBufferRecord* records,
                const PassTypeTable* table) const;

    kelo::volumes::VolumeTables tables_;
};

namespace {

// The samples moved off the stack into one array in push order, their blocks
// returned to the pool. A stack whose count disagrees with its list is
// reported; only the samples actually moved are used.
class SampleArray {
  public:
    SampleArray(Stack& stack) {
        const miUint n = stack.count;
        if (n > 0) {
            // One block holds n samples followed by n primitive pointers, so a single release
            // frees both.
            const size_t bytes = static_cast<size_t>(n) * (sizeof(VolumeSample) + sizeof(VolumePrimitive*));
            block_ = mi_mem_int_allocate(__FILE__, __LINE__, bytes);
        }
        auto* samples = static_cast<VolumeSample*>(block_);
        // If the allocation failed, index starts at 0: the first loop is skipped, the second still
        // returns the elements to the pool, and the array stays empty.
        miUint index = block_ != nullptr ? n : 0;
        void* element = stack.top;
        while (element != nullptr && index > 0) {
            // The link must be read before the element is released. The top was pushed last, so
            // filling from the back restores push order: three samples go to places 2, 1 and 0.
            void* below = static_cast<VolumeSample*>(element)->link;
            samples[--index] = *static_cast<VolumeSample*>(element);
            mi_mem_blkfrelease(stack.pool, element);
            element = below;
        }
        // Places left over mean the list was shorter than its count; elements left over mean it
        // was longer.
        const bool corrupted = block_ != nullptr && (index > 0 || element != nullptr);
        while (element != nullptr) {
            void* below = static_cast<VolumeSample*>(element)->link;
            mi_mem_blkfrelease(stack.pool, element);
            element = below;
        }
        if (corrupted) {
            kelo::reportWarning("vorn_volumeengine(): Volume samples stack got corrupted.");
        }
        // The elements are gone, so the stack is emptied to keep later code from following
        // released memory.
        stack.top = nullptr;
        stack.count = 0;
        if (block_ != nullptr) {
            // A short list leaves its gap at the front: with a count of 5 and 3 elements, index
            // ends at 2 and places 2 to 4 are used.
            keepUsable(samples + index, n - index);
            // The pointer area begins behind all n places, including unused ones, and has room for
            // each sample's primitive.
            open_ = reinterpret_cast<const VolumePrimitive**>(samples + n);
        }
    }
    ~SampleArray() {
        if (block_ != nullptr) {
            mi_mem_int_release(__FILE__, __LINE__, block_);
        }
    }
    SampleArray(const SampleArray&) = delete;
    SampleArray& operator=(const SampleArray&) = delete;

    VolumeSample* samples() const { return samples_; }
    miUint count() const { return count_; }
    const VolumePrimitive** open() const { return open_; }

  private:
    // The moved samples without the dropped ones, in order.
    void keepUsable(VolumeSample* moved, miUint n) {
        samples_ = moved;
        for (miUint k = 0; k < n; ++k) {
            if (moved[k].kind != VOLUME_DROPPED) {
                // Compacts in place; the write position never overtakes the read position, so no
                // unread sample is overwritten.
                moved[count_++] = moved[k];
            }
        }
    }

    void* block_ = nullptr;
    VolumeSample* samples_ = nullptr;
    miUint count_ = 0;
    const VolumePrimitive** open_ = nullptr;
};

// The depth plane at the first material sample or point of the sorted samples; 0 without one.
miScalar depthOfSamples(const miState* ray, const VornBaseState& base, const SampleArray& array) {
    for (miUint k = 0; k < array.count(); ++k) {
        const VolumeSample& s = array.samples()[k];
        // Relies on the order of the kinds: those from VOLUME_MATERIAL_ENTER upwards count. The
        // first match is the nearest only when the samples are sorted along the ray.
        if (s.kind >= VOLUME_MATERIAL_ENTER) {
            const miVector p = kelo::operator+(ray->org, kelo::operator*(ray->dir, s.t));
            // Evaluates the plane equation at the sample's point: the plane (0, 0, -1, 0) and a
            // point with z = -5 give a depth of 5.
            const miScalar* plane = base.depthPlane;
            return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
        }
    }
    return 0.0f;
}

} // namespace

Collected VolumeEngineClass::collectSamples(miState* ray, VornBaseState& base, bool withDepth,
                                            VolumePassSink& passes) const {
    Stack stack{};
    stack_create(ray, &stack, sizeof(VolumeSample));
    for (miUint k = 0; k < tables_.primitives->count; ++k) {
        kelo::volumes::samplePrimitive(stack, ray, tables_.primitives->records[k], base);
    }
    Collected collected;
    // Takes over the stack's elements, so the stack must not be used after this.
    const SampleArray array(stack);
    collected.count = array.count();
    if (collected.count == 0) {
        // Black is a matte that adds nothing, unlike VORN_NO_MATTE, which makes compositeResult
        // clear the accumulated matte.
        collected.integral.matte = black;
        return collected;
    }
    // A shadow ray needs only the transmission, so integration, passes and depth are skipped.
    if (ray->type == miRAY_SHADOW) {
        collected.integral.transparency = kelo::volumes::shadowTransmittance(array.samples(), array.count());
        return collected;
    }
    collected.integral =
        kelo::volumes::integrateSamples(array.samples(), array.count(), array.open(), passes);
    if (withDepth) {
        collected.depth = depthOfSamples(ray, base, array);
    }
    return collected;
}

// A called shader asked for motion blur: the volume is collected again at each
// time of the shutter and the results averaged.
void VolumeEngineClass::sampleOverTime(Collected& collected, miState* ray, VornBaseState& base,
                                       bool withDepth) const {
    const miScalar startTime = ray->time;
    const bool shadow = ray->type == miRAY_SHADOW;
    // Decided by the first collection for the whole average, so that the marker value itself is
    // never summed or scaled.
    const bool noMatte = collected.integral.matte.r == VORN_NO_MATTE;
    VolumeIntegral& sum = collected.integral;
    miScalar depthSum = collected.depth;
    miUint depths = collected.depth != 0.0f ? 1 : 0;
    TmSampler sampler{};
    tmsampler_init(&sampler, ray, true);
    // The collection passed in stands for the first time sample, so the sampler is moved past it
    // before the loop.
    tmsampler_next(&sampler, ray);
    NoPasses noPasses;
    while (!tmsampler_isDone(&sampler)) {
        const Collected more = collectSamples(ray, base, withDepth, noPasses);
        if (more.count == 0) {
            // A moment without volume lets the full light through and must count as 1. One
            // transmission of 0.2 and three empty moments average to 0.8; leaving them out would
            // make a moving volume too dark.
            addRgb(sum.transparency, miColor{1.0f, 1.0f, 1.0f, 0.0f});
        } else if (shadow) {
            addRgb(sum.transparency, more.integral.transparency);
        } else {
            addRgb(sum.color, more.integral.color);
            addRgb(sum.glow, more.integral.glow);
            addRgb(sum.transparency, more.integral.transparency);
            if (!noMatte) {
                addRgb(sum.matte, more.integral.matte);
            }
            // Only moments with a depth enter its mean, which is why it has its own divisor; zeros
            // would pull the plane towards the camera.
            if (more.depth != 0.0f) {
                depthSum += more.depth;
                ++depths;
            }
        }
        tmsampler_next(&sampler, ray);
    }
    if (sampler.count > 1) {
        const miScalar f = 1.0f / static_cast<miScalar>(sampler.count);
        scaleRgb(sum.color, f);
        scaleRgb(sum.glow, f);
        scaleRgb(sum.transparency, f);
        if (!noMatte) {
            scaleRgb(sum.matte, f);
        }
    }
    collected.depth = depths > 0 ? depthSum / static_cast<miScalar>(depths) : 0.0f;
    // The sampler moves the ray through the shutter, so the caller's time is put back.
    ray->time = startTime;
}

bool VolumeEngineClass::render(miColor* result, miState* ray, VornBaseState& base, miUint count,
                               FrameBufferRecord* records, const PassTypeTable* table) const {
    if (ray->type == miRAY_EYE) {
        // Has to precede the collection, since the samples are placed relative to the ray's
        // origin.
        startAtNearPlane(ray);
    }
    const CallScope scope(ray, base);
    const bool withDepth = base.depthRecording != 0 && ray->scanline != 0;
    ray->primitive = nullptr;
    // Taken before anything is composited into result. A ray that ended on an instance passes
    // black to the level passes.
    const miColor background = ray->instance != 0 ? black : *result;
    VolumeLevelPasses passes(ray, count, records, table,
                             VolumePassMasks{tables_.primitives, tables_.passMasks});
    passes.clearLevelsBelow();
    Collected collected = collectSamples(ray, base, withDepth, passes);
    // Asked only after the first collection, because the called shaders raise the bit during it.
    if (scope.motionRequested()) {
        sampleOverTime(collected, ray, base, withDepth);
    }
    const VolumeIntegral& v = collected.integral;
    if (ray->type == miRAY_SHADOW) {
        result->r *= v.transparency.r;
        result->g *= v.transparency.g;
        result->b *= v.transparency.b;
        applyShadowTransparencyToFrameBuffers(static_cast<int>(count), records, &v.transparency, true, ray);
        return true;
    }
    const bool hasMatte = v.matte.r != VORN_NO_MATTE;
    const miColor M = hasMatte ? v.matte : black;
    // Uses the background saved above, as compositeResult overwrites result afterwards.
    passes.compositeLevels(ray->instance != 0, background);
    compositeResult(result, base, v.color, v.glow, M, hasMatte, v.transparency);
    if (withDepth) {
        recordDepth(base, collected.depth, v.transparency);
    }
    return true;
}

bool VolumeEngineClass::operator()(miColor* result, miState* callState,
                                   const VolumeEngineParameters* callParameters) const {
    if (result == nullptr || callState == nullptr) {
        return false;
    }
    if (kelo::volumes::callingPrimitiveMaterial(callState)) {
        // As the material of one of its own primitives the engine would call itself without end.
        kelo::reportErrorOnce(toldOfPrimitiveMaterialUse,
                              "keloVornVolumeEngine(): called as the volume material of a volume primitive, "
                              "where it would call itself without end; it renders nothing there.");
        return false;
    }
    VornBaseState* base = kelo::fetchVornBaseState(callState);
    // Having nothing to render is a success, even without a base state; that is reported only once
    // there are primitives.
    if (!hasPrimitives(callParameters)) {
        return true;
    }
    PassTypeTable* table = nullptr;
    FrameBufferRecord* records = nullptr;
    const miUint count = getFrameBufferInfo(callState, &table, &records);
    if (base == nullptr) {
        kelo::reportWarning("keloVornVolumeEngine(): Internal state error.");
        return false;
    }
    miState* ray = callState;
    miState lightShadow;
    if (callState->type == miRAY_LIGHT) {
        // The light the volume takes away on its way is its shadow: none when
        // the material's compositing asks for no shadows.
        if (callState->options == nullptr || callState->options->shadow == 0 ||
            base->lightData.noShadows != 0) {
            return true;
        }
        // The copy lives in this function, so ray stays valid until render returns.
        lightShadow = shadowRayOf(callState);
        ray = &lightShadow;
    }
    // With the light already spent and no shadow pass left to dim, the volume could change
    // nothing, and the sampling is saved.
    if (ray->type == miRAY_SHADOW && !passesLight(*result) && !shadowPassNeedsRay(count, records)) {
        return true;
    }
    return render(result, ray, *base, count, records, table);
}

namespace kelo {

// The sample stacks' pools go at the end of rendering.
template <> struct ShaderLevelHooks<VolumeEngineClass> {
    static void init(miState*) {}
    static void exit(miState* state) { clr_tla_list(state != nullptr ? state->globalLock : nullptr); }
};

} // namespace kelo

KELO_SHADER_EXPORTS(keloVornVolumeEngine, VolumeEngineClass, miColor)
