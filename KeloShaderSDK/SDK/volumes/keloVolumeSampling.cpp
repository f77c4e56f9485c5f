/*
 * Turns one volume primitive and the state's ray into distance-stamped samples on a stack.
 * samplePrimitive() checks visibility, clips the ray in object space, points the state at the
 * world-space interval and then either marches it or calls the material once. Both ways push
 * distances measured from the entry point, and a last pass shifts them to the ray's origin. The
 * stack's top and count, noted before sampling, tell the primitive's own samples from those
 * already there. Values that come back from a material are checked or replaced before they stay on
 * the stack as usable samples.
 */
#include "volumes/keloVolumeSampling.h"

#include "foundation/keloCountLimits.h"
#include "foundation/keloVectorMath.h"
#include "kelo/keloCameraOrigin.h"
#include "kelo/keloConstants.h"
#include "kelo/keloVornState.h"
#include "services/keloMessages.h"
#include "volumes/keloVolumeClipping.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelo::volumes {

namespace {

// In world units: interval() treats anything shorter as a miss, which also keeps the step length
// in marchPrimitive() above zero.
constexpr miScalar shortestInterval = 1e-5f;
// Bounds the walk up the parents, so a chain that loops back on itself still ends.
constexpr size_t deepestAncestor = 4096;
// Below 1 so that jittered step boundaries cannot cross: each moves by at most 0.475 of a step,
// which leaves at least 0.05 of a step between neighbours.
constexpr miScalar jitterSpread = 0.95f;

// What a volume material returns for one marched step.
struct StepResult {
    miColor color;
    miColor glow;
    miColor matte;
    miColor transparency;
};
static_assert(sizeof(StepResult) == 64, "a marched step's result is four colours");

// The result area of a material called once for its samples: the sample stack,
// then marked bytes. A material that answers with a marched step's result
// writes over them (and over the stack), so what it left is not samples.
struct OnceCallArea {
    // Has to stay first: the material receives the address of the whole area and takes it for the
    // stack.
    Stack samples;
    unsigned char beyond[sizeof(StepResult) - sizeof(Stack)];
};
constexpr unsigned char onceCallMark = 0xa5;

// Integration modes: marched, called once, or one the engine does not know.
enum class Integration { marched, once, unknown };

Integration integrationOf(miInteger mode) {
    if (mode == 0 || mode == 3 || mode == 4) {
        return Integration::marched;
    }
    return mode == 1 || mode == 2 ? Integration::once : Integration::unknown;
}

// The state whose primitive's material this thread is calling, if any.
thread_local const miState* materialCallState = nullptr;

// Calls the state's volume material with the state marked as in that call.
miBoolean callVolumeMaterial(void* result, miState* state) {
    // Calls can nest when a material leads to another material call on this thread. Putting back
    // the outer state, not null, keeps the outer call marked once the inner one returns.
    const miState* outer = materialCallState;
    materialCallState = state;
    const miBoolean answered = mi_call_volume_material(result, state);
    materialCallState = outer;
    return answered;
}

// Faults of a primitive's record or material repeat on every ray: each is told once.
std::atomic<bool> toldOfUnknownMode{false};
std::atomic<bool> toldOfStepForSamples{false};

// The ray type the primitive's visibility is chosen by: derived rays look through to their origin.
miInteger visibilityRayType(const miState* state) {
    // A chain that runs out or exceeds the bound gives -1, which visibleTo() answers with false.
    const miState* s = state;
    for (size_t depth = 0; s != nullptr && s->type == miRAY_DERIVED && depth < deepestAncestor; ++depth) {
        s = s->parent;
    }
    return s != nullptr && s->type != miRAY_DERIVED ? s->type : -1;
}

// Environment rays share the shadow flag. A ray type without a case here sees no primitive.
bool visibleTo(const VolumePrimitive& p, miInteger rayType) {
    switch (rayType) {
    case miRAY_EYE:
        return p.visibleEye != 0;
    case miRAY_TRANSPARENT:
        return p.visibleTransparency != 0;
    case miRAY_REFLECT:
        return p.visibleReflection != 0;
    case miRAY_REFRACT:
        return p.visibleRefraction != 0;
    case miRAY_SHADOW:
    case miRAY_ENVIRONMENT:
        return p.visibleShadow != 0;
    case miRAY_FOOTPRINT:
        return p.visibleType20 != 0;
    default:
        return false;
    }
}

// Object-to-world (M) and world-to-object (W) at the state's time. A moving
// primitive whose matrix cannot be inverted is taken at rest.
void matricesAt(const miState* state, const VolumePrimitive& p, miMatrix M, miMatrix W) {
    // The rest pair is written first, so each way out leaves M and W as a matching pair.
    std::memcpy(M, p.objectToWorld, sizeof(miMatrix));
    std::memcpy(W, p.worldToObject, sizeof(miMatrix));
    if (!(state->time > 0.0f) || std::memcmp(p.motionDelta, VORN_NULL_MATRIX, sizeof(miMatrix)) == 0) {
        return;
    }
    miMatrix moved;
    // The motion is linear per matrix element: an offset of 2 with a delta of 4 becomes 4 at time
    // 0.5.
    for (int k = 0; k < 16; ++k) {
        moved[k] = p.objectToWorld[k] + state->time * p.motionDelta[k];
    }
    miMatrix inverse;
    // M changes only together with W. A moved M beside a resting W would bring the clipped points
    // back to the wrong place.
    if (mi_matrix_invert(inverse, moved)) {
        std::memcpy(M, moved, sizeof(miMatrix));
        std::memcpy(W, inverse, sizeof(miMatrix));
    }
}

bool clipShape(const VolumePrimitive& p, miScalar& t0, miScalar& t1, const miVector& o, const miVector& d) {
    switch (p.shape) {
    case VOLUME_BOX:
        return clipBox(t0, t1, o, d, p.boxMin, p.boxMax);
    case VOLUME_SPHERE:
        return clipSphere(t0, t1, o, d, p.radius);
    case VOLUME_CONE:
        return clipCone(t0, t1, o, d, p.coneAngle, p.coneSize);
    case VOLUME_Z_SLAB:
        return clipZSlab(t0, t1, o, d, p.zMin, p.zMax);
    default:
        return false;
    }
}

// Puts the ray back on each return path of samplePrimitive(), and its saved origin also serves to
// measure the distance to the entry. Material and instance are not covered.
struct SavedRay {
    explicit SavedRay(miState* s) : state(s), origin(s->org), point(s->point), distance(s->dist) {}
    ~SavedRay() {
        state->org = origin;
        state->point = point;
        state->dist = distance;
    }
    SavedRay(const SavedRay&) = delete;
    SavedRay& operator=(const SavedRay&) = delete;

    miState* state;
    miVector origin;
    miVector point;
    double distance;
};

// The world-space entry and exit of the primitive along the state's ray; false when it is missed.
bool interval(miState* state, const VolumePrimitive& p, miVector& entry, miVector& exit,
              bool& startsOutside) {
    miMatrix M, W;
    matricesAt(state, p, M, W);
    miVector o, d;
    mi_point_transform(&o, &state->org, W);
    miScalar t0 = 0.0f;
    miScalar t1 = std::numeric_limits<miScalar>::infinity();
    // A distance of 0 stands for an unbounded ray, so t1 stays infinite unless the shape limits
    // it.
    if (state->dist == 0.0) {
        mi_vector_transform(&d, &state->dir, W);
    } else {
        // Transforming the full-length vector gives the ray's end in object units: for an object
        // scaled up by 2, a distance of 10 becomes t1 = 5. The length must be taken before `d` is
        // normalised.
        const miVector along = state->dir * static_cast<miScalar>(state->dist);
        mi_vector_transform(&d, &along, W);
        t1 = length(d);
    }
    d = normalised(d);
    // An unbounded ray along a slab stays inside it for ever: nothing to integrate.
    if (!clipShape(p, t0, t1, o, d) || !std::isfinite(t0) || !std::isfinite(t1)) {
        return false;
    }
    // Object-space distances differ from world ones under scaling, so the end points are carried
    // back through M and the caller measures between them.
    const miVector objectEntry = o + d * t0;
    const miVector objectExit = o + d * t1;
    mi_point_transform(&entry, &objectEntry, M);
    mi_point_transform(&exit, &objectExit, M);
    startsOutside = t0 > 0.0f;
    return length(exit - entry) >= shortestInterval;
}

bool finite(const miColor& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

miColor clampedColour(const miColor& c, miScalar low, miScalar high) {
    return {clamp(c.r, low, high), clamp(c.g, low, high), clamp(c.b, low, high), clamp(c.a, low, high)};
}

// A matte opacity within [0, 1], or the mark of no matte.
miColor usableMatte(const miColor& matte) {
    // Red alone decides whether the mark is set. A matte with a non-finite channel counts as none
    // instead of spoiling the integration.
    if (matte.r == VORN_NO_MATTE || !finite(matte)) {
        return miColor{VORN_NO_MATTE, VORN_NO_MATTE, VORN_NO_MATTE, VORN_NO_MATTE};
    }
    return clampedColour(matte, 0.0f, 1.0f);
}

// A sample a volume material pushed itself: only material pairs and points,
// with finite values in range; anything else is dropped.
void checkMaterialSample(VolumeSample& s) {
    const bool usableKind =
        s.kind == VOLUME_MATERIAL_ENTER || s.kind == VOLUME_MATERIAL_LEAVE || s.kind == VOLUME_POINT;
    // Transparency is tested for NaN only, since infinity has a usable meaning here: an extinction
    // density, which the clamp below brings down to the largest float. For the same reason it has
    // no upper limit of 1.
    if (!usableKind || !std::isfinite(s.t) || !std::isfinite(s.weight) || !finite(s.color) ||
        !finite(s.glow) || std::isnan(s.transparency.r) || std::isnan(s.transparency.g) ||
        std::isnan(s.transparency.b)) {
        s.kind = VOLUME_DROPPED;
        return;
    }
    s.weight = max(s.weight, 0.0f);
    s.transparency = clampedColour(s.transparency, 0.0f, std::numeric_limits<miScalar>::max());
    s.matte = usableMatte(s.matte);
}

// Every element pushed since `top` with `count` elements below it.
template <typename Visit>
void forEachPushed(const Stack& samples, const void* top, miUint count, Visit visit) {
    // Visits the newest sample first. The count, a null link and the old top each end the walk, so
    // it does not reach samples of earlier primitives.
    const miUint pushed = samples.count > count ? samples.count - count : 0;
    void* element = samples.top;
    for (miUint k = 0; k < pushed && element != nullptr && element != top; ++k) {
        auto* sample = static_cast<VolumeSample*>(element);
        visit(*sample);
        element = sample->link;
    }
}

// A non-finite colour or glow becomes black and a non-finite transparency becomes white, so a bad
// step lets light through unchanged. Here transparency is a fraction, hence the limit of 1.
StepResult usableStep(const StepResult& step) {
    StepResult s{};
    s.color = finite(step.color) ? step.color : miColor{};
    s.glow = finite(step.glow) ? step.glow : miColor{};
    s.matte = usableMatte(step.matte);
    s.transparency = finite(step.transparency) ? clampedColour(step.transparency, 0.0f, 1.0f) : VORN_WHITE;
    return s;
}

void pushStepSample(Stack& samples, miInteger kind, miScalar t, miScalar length, const StepResult& step,
                    const VolumePrimitive& record) {
    auto* s = static_cast<VolumeSample*>(stack_push(&samples));
    if (s == nullptr) {
        return;
    }
    s->t = t;
    s->segmentLength = length;
    s->weight = 0.0f;
    s->kind = kind;
    s->color = step.color;
    s->glow = step.glow;
    s->matte = step.matte;
    s->transparency = step.transparency;
    // Only the address is kept, so the record has to outlive the samples.
    s->primitive = &record;
}

// The fallback of 0.5 leaves an inner step boundary unmoved, as (0.5 - 0.5) x 0.95 is 0. The
// negated range test also catches NaN.
double sampleNumber(miState* state, miInteger& instance) {
    double r = 0.0;
    if (!mi_sample(&r, &instance, state, 1, nullptr) || !(r >= 0.0 && r < 1.0)) {
        return 0.5;
    }
    return r;
}

// The state's shading fields the volume material sees, restored afterwards.
class MarchScope {
  public:
    MarchScope(miState* state, VornBaseState& base)
        : state_(state), base_(base), origin_(state->org), point_(state->point), distance_(state->dist),
          texture_(state->texList != nullptr ? state->texList[0] : miVector{}),
          footprint_(base.pixelFootprint) {
        // The old ray, texture and footprint values are already in the members when this body
        // runs. There is no surface inside a volume, so the normals take the ray's direction.
        state->normal = state->dir;
        state->normalGeom = state->dir;
        state->dot_nd = 1.0f;
        if (state->texList != nullptr) {
            state->texList[0] = miVector{0.0f, 0.0f, 0.0f};
        }
    }
    ~MarchScope() {
        base_.pixelFootprint = footprint_;
        state_->dist = distance_;
        if (state_->texList != nullptr) {
            state_->texList[0] = texture_;
        }
        state_->point = point_;
        state_->org = origin_;
    }
    MarchScope(const MarchScope&) = delete;
    MarchScope& operator=(const MarchScope&) = delete;

  private:
    miState* state_;
    VornBaseState& base_;
    miVector origin_;
    miVector point_;
    double distance_;
    miVector texture_;
    miVector footprint_;
};

} // namespace

// Compares the state, not just the thread: a different state met during a material call gives
// false. Without the null test, a null state would match the idle marker.
bool callingPrimitiveMaterial(const miState* state) {
    return state != nullptr && state == materialCallState;
}

// Needs state->dist to hold the interval's length beforehand, as it sets the step size;
// samplePrimitive() prepares it.
miUint marchPrimitive(Stack& samples, miState* state, const VolumePrimitive& record, VornBaseState& base) {
    const bool shadowMarch = state->type == miRAY_SHADOW || state->type == miRAY_LIGHT;
    const miInteger steps = boundedCount(record.steps, shadowMarch ? mostShadowMarchSteps : mostMarchSteps);
    if (steps <= 0) {
        return 0;
    }
    const MarchScope scope(state, base);
    const miVector entry = state->org;
    const miVector direction = state->dir;
    const auto D = static_cast<miScalar>(state->dist);
    const miScalar s = D / static_cast<miScalar>(steps);
    const miVector u = direction * s;
    const bool constantFootprint = base.filterMode == 0;
    // With a footprint scale of 2, f is 0.002; an origin 10 units from the camera then gets a
    // footprint of 100 x 0.002 = 0.2, growing with the squared distance.
    const miScalar f = base.footprintScale * 0.001f;
    miVector camera{};
    if (constantFootprint) {
        base.pixelFootprint.x = base.pixelFootprint.y = base.constantFilterSize;
    } else {
        origin_from_camera(state, &camera);
    }
    miInteger instance = 0;
    miScalar t0 = 0.0f;
    // With several steps the start moves by less than 0.475 of a step, because the first boundary
    // may come as early as 0.525. A single step may start up to 0.95 in, as its end is not
    // jittered.
    if (record.jitter != 0) {
        t0 = static_cast<miScalar>(sampleNumber(state, instance)) * jitterSpread * s *
             (steps > 1 ? 0.5f : 1.0f);
        state->org = entry + direction * t0;
    }
    miUint pushed = 0;
    for (miInteger i = 0; i < steps; ++i) {
        const bool last = i == steps - 1;
        // `k` is the step's end in units of `s`. In step i = 1, r = 0.9 moves it from 2 to 2 + 0.4
        // x 0.95 = 2.38. The last end only moves back, never past the exit.
        miScalar k = last ? D / s : static_cast<miScalar>(i + 1);
        if (record.jitter != 0) {
            const auto r = static_cast<miScalar>(sampleNumber(state, instance));
            if (!last) {
                k += (r - 0.5f) * jitterSpread;
            } else if (i > 0) {
                k -= r * 0.5f * jitterSpread;
            }
        }
        // Measured from the entry each time, so rounding does not build up over the steps.
        state->point = entry + u * k;
        const miScalar t1 = k * s;
        state->dist = t1 - t0;
        if (!constantFootprint) {
            const miVector fromCamera = state->org - camera;
            base.pixelFootprint.x = base.pixelFootprint.y = dot(fromCamera, fromCamera) * f;
        }
        StepResult result{};
        // An unanswered step pushes nothing, yet the march moves on below, leaving a gap in the
        // samples.
        if (callVolumeMaterial(&result, state)) {
            const StepResult step = usableStep(result);
            pushStepSample(samples, VOLUME_ENGINE_ENTER, t0, t1 - t0, step, record);
            pushStepSample(samples, VOLUME_ENGINE_LEAVE, t1, t1 - t0, step, record);
            pushed += 2;
        }
        t0 = t1;
        state->org = state->point;
    }
    return pushed;
}

namespace {

// Calls the material once with the sample stack; false (nothing pushed) when it
// answered with something else than samples.
bool callMaterialOnce(Stack& samples, miState* state) {
    // The material works on a copy of the stack header, so the caller's top and count stay as they
    // were if the answer is rejected.
    OnceCallArea area{};
    area.samples = samples;
    std::memset(area.beyond, onceCallMark, sizeof area.beyond);
    callVolumeMaterial(&area, state);
    // The call's return value is not consulted; an unchanged pool, a count that has not shrunk and
    // intact marks decide.
    bool marksKept = area.samples.pool == samples.pool && area.samples.count >= samples.count;
    for (const unsigned char byte : area.beyond) {
        marksKept = marksKept && byte == onceCallMark;
    }
    if (!marksKept) {
        reportWarningOnce(
            toldOfStepForSamples,
            "volume engine: a volume primitive integrated in one call has a material that does not "
            "push samples (it answers as for marched steps); the primitive is left out");
        return false;
    }
    samples.top = area.samples.top;
    samples.count = area.samples.count;
    return true;
}

} // namespace

void samplePrimitive(Stack& samples, miState* state, const VolumePrimitive& record, VornBaseState& base) {
    if (!visibleTo(record, visibilityRayType(state))) {
        return;
    }
    const SavedRay saved(state);
    // Taken before anything is pushed, as forEachPushed() needs both to stop at the older samples.
    const void* top = samples.top;
    const miUint count = samples.count;
    miVector entry, exit;
    bool startsOutside = false;
    if (!interval(state, record, entry, exit, startsOutside)) {
        return;
    }
    state->org = entry;
    state->point = exit;
    state->dist = length(exit - entry);
    // Must be set before sampling, because the material call finds its material through the state.
    state->material = record.material;
    state->instance = record.leafInstance;
    const Integration integration = integrationOf(record.integrationMode);
    if (integration == Integration::unknown) {
        reportWarningOnce(toldOfUnknownMode,
                          "volume engine: a volume primitive has an integration mode other "
                          "than 0 to 4; it is left out");
        return;
    }
    if (integration == Integration::marched) {
        marchPrimitive(samples, state, record, base);
    } else if (callMaterialOnce(samples, state)) {
        // Samples from a marched primitive skip this, since usableStep() and pushStepSample() have
        // already done the same work.
        forEachPushed(samples, top, count, [&](VolumeSample& s) {
            s.primitive = &record;
            checkMaterialSample(s);
        });
    }
    // An entry 5 units away turns a sample at 1.5 into 6.5, so that samples of different
    // primitives can be sorted together. A ray that starts inside enters at its own origin and
    // needs no shift.
    if (startsOutside) {
        const miScalar toEntry = length(entry - saved.origin);
        forEachPushed(samples, top, count, [&](VolumeSample& s) { s.t += toEntry; });
    }
}

} // namespace kelo::volumes
