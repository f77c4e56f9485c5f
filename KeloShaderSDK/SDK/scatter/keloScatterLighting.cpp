/*
 * Computes the colour of scatter points by moving a private copy of the shading state from point
 * to point and adding up direct and indirect light there. Points arrive either through a locked
 * queue that several threads may empty together, or as a plain list lit by the calling thread;
 * both ways end in lightPoints, which works on at most one batch at a time. The colour overwrites
 * the surface position a point held, so a point can be lit just once. A counter per thread tells
 * nested scatter calls that lighting is under way.
 */
#include "scatter/keloScatterLighting.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloParameters.h"
#include "foundation/keloVectorMath.h"
#include "kelo/keloAreaLightTerms.h"
#include "kelo/keloConstants.h"
#include "kelo/keloShadingModels.h"
#include "scatter/keloScatterPointState.h"
#include "services/keloRendererLock.h"
#include "shading/keloObjectIrradianceOptions.h"

#include <thread>

namespace kelo {

namespace {

constexpr miUint lightsOffCompositingMode = 6;
constexpr miScalar indirectCut = 1e-5f;
constexpr miScalar normalInputLift = 0.0015f;
constexpr miUchar frontFace = 'f';

// Scatter lighting in progress on this thread (nested through lights or
// connected shaders). Kept in the static TLS block: read with one load on
// every lookup, and without the lazily allocated TLS of a loaded library,
// which the thread sanitizer cannot follow.
__attribute__((tls_model("initial-exec"))) thread_local int lightingDepth = 0;

// Counts depth instead of setting a flag, so that the end of an inner scope does not clear the
// mark of the outer one.
class LightingScope {
  public:
    LightingScope() { ++lightingDepth; }
    ~LightingScope() { --lightingDepth; }
    LightingScope(const LightingScope&) = delete;
    LightingScope& operator=(const LightingScope&) = delete;
};

// What lights a batch: the switches and the instance's lights.
struct BatchLighting {
    VornBaseState* base;
    bool lights;
    bool indirect;
    miInteger lightCount;
    const miTag* lightList;
};

BatchLighting batchLighting(miState& batch) {
    BatchLighting lighting{fetchVornBaseState(&batch), false, false, 0, nullptr};
    // The later light loop dereferences the base state without a check, so direct light has to
    // stay off when there is none.
    lighting.lights = lighting.base != nullptr && lighting.base->compositingMode != lightsOffCompositingMode;
    const miOptions* options = batch.options;
    lighting.indirect = options != nullptr && (options->globalIllumination != 0 || options->caustics != 0 ||
                                               options->finalGather != 0);
    if (lighting.lights) {
        miTag* lights = nullptr;
        mi_instance_lightlist(&lighting.lightCount, &lights, &batch);
        lighting.lightList = lights;
        // A missing list or a negative count becomes zero lights, which makes the loop in
        // directLight do nothing.
        if (lights == nullptr || lighting.lightCount < 0) {
            lighting.lightCount = 0;
        }
    }
    return lighting;
}

// A connected normal input replaces the normal, lifted above the surface when
// it points into it.
void applyNormalInput(miState& state, const miVector* normalInput) {
    if (normalInput == nullptr || !isParameterConnected(&state, normalInput)) {
        return;
    }
    miVector normal = readParameter(&state, *normalInput);
    const miScalar below = dot(normal, state.normalGeom);
    if (below < 0.0f) {
        // With a unit geometric normal and a dot product of -0.3, adding 0.3015 times that normal
        // brings the dot product to 0.0015, just above the surface, before the result is
        // normalised.
        normal = normalised(normal + state.normalGeom * (normalInputLift - below));
    }
    state.normal = normal;
    state.dot_nd = dot(state.dir, normal);
}

struct Translucence {
    miScalar amount;
    miScalar focus;
    miScalar depth;
};

Translucence translucenceAt(miState& state, const ScatterLightingParameters& parameters) {
    Translucence t{readParameterOr(&state, parameters.translucence, 0.0f), 0.0f, 0.0f};
    // Focus and depth matter only with a non-zero amount; otherwise they stay 0 and sampleWeight
    // skips the term.
    if (t.amount != 0.0f) {
        t.focus = readParameterOr(&state, parameters.translucenceFocus, 0.0f);
        t.depth = readParameterOr(&state, parameters.translucenceDepth, 0.0f);
    }
    return t;
}

// The weight of one light sample from the light data its shader left.
miScalar sampleWeight(miState& state, const LightData& light, miScalar dotNL, const miVector& direction,
                      miScalar kd, const Translucence& t) {
    // An ambient light counts in full whatever the normal; the diffuse and translucent shares are
    // added to that.
    miScalar w = light.isAmbient != 0 ? 1.0f : 0.0f;
    if (light.emitDiffuse == 0) {
        return w;
    }
    const auto* area = static_cast<const AreaLightData*>(light.areaData);
    const miVector* quad = area != nullptr ? area->corner : nullptr;
    // For an area light with corners, the reflection over the whole quad replaces the cosine of
    // the single sample direction.
    if (quad != nullptr) {
        dotNL = arealight_lambertian_reflect(&state.point, &state.normal, quad);
    }
    if (dotNL > 0.0f) {
        w += dotNL * kd;
    }
    // Kept outside the test for a positive cosine, because translucence must also see light that
    // arrives from behind.
    if (t.amount != 0.0f) {
        w += compute_lambert_translucence(&state, dotNL, &direction, t.amount, t.focus, t.depth, quad);
    }
    return w;
}

// The mean of one light's samples.
miColor lightContribution(miState& state, VornBaseState& base, miTag light, miScalar kd,
                          const Translucence& t) {
    // Reset before each light, so that settings left by the previous light's shader do not carry
    // over to one that sets none.
    base.lightData = defaultLightDataArray;
    miColor sum{0.0f, 0.0f, 0.0f, 0.0f};
    miInteger samples = 0;
    miColor color;
    miVector direction;
    miScalar dotNL = 0.0f;
    while (mi_sample_light(&color, &direction, &dotNL, &state, light, &samples)) {
        sum = sum + color * sampleWeight(state, base.lightData, dotNL, direction, kd, t);
    }
    // A light that yielded no sample adds black, which also avoids a division by zero.
    return samples > 0 ? sum * (1.0f / static_cast<miScalar>(samples)) : miColor{0.0f, 0.0f, 0.0f, 0.0f};
}

miColor directLight(miState& state, const ScatterLightingParameters& parameters,
                    const BatchLighting& lighting, miScalar kd) {
    // Read once per point and shared by all lights.
    const Translucence t = translucenceAt(state, parameters);
    miColor sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (miInteger k = 0; k < lighting.lightCount; ++k) {
        sum = sum + lightContribution(state, *lighting.base, lighting.lightList[k], kd, t);
    }
    return sum;
}

// Indirect light: the connected input, else the renderer's average radiance
// with the object's own irradiance options.
miColor incomingIndirect(miState& state, const miColor* indirectInput) {
    if (indirectInput != nullptr && isParameterConnected(&state, indirectInput)) {
        return readParameter(&state, *indirectInput);
    }
    IrradianceOptions options;
    getObjectUserData(&options, &state);
    // Object options are passed on only when the lookup left a positive size; null stands for no
    // options of its own.
    return mi_compute_avg_radiance(&state, frontFace, options.size > 0 ? &options : nullptr);
}

miColor indirectLight(miState& state, const ScatterLightingParameters& parameters, const miColor& c,
                      miScalar kd) {
    const miColor tint = readParameterOr(&state, parameters.indirectTint, miColor{0.0f, 0.0f, 0.0f, 0.0f});
    const miColor k{tint.r * c.r * kd, tint.g * c.g * kd, tint.b * c.b * kd, 0.0f};
    // Gathering is costly, so it is skipped when no channel could show it. A tint of 0.5, a colour
    // of 0.2 and a diffuse of 0.8 give 0.08 and pass; an unset tint gives 0 and stops here, before
    // the indirect input is read.
    if (k.r < indirectCut && k.g < indirectCut && k.b < indirectCut) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    const miColor incoming = incomingIndirect(state, parameters.indirectInput);
    return {incoming.r * k.r, incoming.g * k.g, incoming.b * k.b, 0.0f};
}

miVector lightPoint(miState& state, const ScatterLightingParameters& parameters,
                    const BatchLighting& lighting) {
    const miColor c = readParameterOr(&state, parameters.color, miColor{0.0f, 0.0f, 0.0f, 0.0f});
    const miScalar kd = readParameterOr(&state, parameters.diffuse, 0.0f);
    // Has to come before any lighting, since both the light samples and the indirect lookup use
    // the state's normal.
    applyNormalInput(state, parameters.normalInput);
    miColor lit{0.0f, 0.0f, 0.0f, 0.0f};
    if (lighting.lights) {
        // Direct light is multiplied by the colour here, whereas indirectLight already has it in
        // its factor.
        lit = directLight(state, parameters, lighting, kd) * c;
    }
    if (lighting.indirect) {
        lit = lit + indirectLight(state, parameters, c, kd);
    }
    return {lit.r, lit.g, lit.b};
}

// Up to a batch of points from the queue's head, counted in progress; false
// when the queue has none.
bool takeBatch(ScatterLightingQueue& queue, ScatterPoint*& first, miInteger& count) {
    // Taking points and counting the batch happen under one lock, so isDrained cannot see an empty
    // queue while a batch just taken is still uncounted. The links are not cut; the count alone
    // ends a batch. With a size of 16, 40 points go out as 16, 16 and 8.
    RendererLock held(queue.lock);
    first = queue.next;
    count = 0;
    for (ScatterPoint* point = first; point != nullptr && count < queue.batchSize; point = point->next) {
        ++count;
        queue.next = point->next;
    }
    if (count == 0) {
        return false;
    }
    ++queue.batchesInProgress;
    return true;
}

void finishBatch(ScatterLightingQueue& queue) {
    RendererLock held(queue.lock);
    --queue.batchesInProgress;
}

bool isDrained(ScatterLightingQueue& queue) {
    RendererLock held(queue.lock);
    // An empty queue is not enough, as another thread may still be writing the colours of its last
    // batch.
    return queue.next == nullptr && queue.batchesInProgress == 0;
}

void lightPoints(ScatterPoint* first, miInteger count, miState* state, const InstanceSurface& surface,
                 const ScatterLightingParameters& parameters) {
    LightingScope lighting;
    ScatterPointScratch scratch;
    miState batch;
    prepareScatterBatchState(batch, state, scratch);
    // The switches and the light list are fetched once and serve the whole batch, as its points
    // share one instance.
    const BatchLighting switches = batchLighting(batch);
    ScatterPoint* point = first;
    for (miInteger k = 0; k < count; ++k, point = point->next) {
        miVector colour{0.0f, 0.0f, 0.0f};
        // A point whose triangle cannot be found is stored as black, so it still ends up with a
        // valid colour.
        if (moveToScatterPoint(batch, surface, *point)) {
            colour = lightPoint(batch, parameters, switches);
        }
        // Shares its memory with the surface position, so it is written only after the move has
        // read that position.
        point->colour = colour;
    }
}

} // namespace

void startScatterQueue(ScatterLightingQueue& queue, ScatterPoint* first) {
    RendererLock held(queue.lock);
    queue.next = first;
}

bool lightScatterBatch(ScatterLightingQueue& queue, miState* state,
                       const ScatterLightingParameters& parameters) {
    ScatterPoint* first = nullptr;
    miInteger count = 0;
    if (!takeBatch(queue, first, count)) {
        return false;
    }
    const InstanceSurface surface(state->instance);
    lightPoints(first, count, state, surface, parameters);
    finishBatch(queue);
    return true;
}

void lightScatterQueue(ScatterLightingQueue& queue, miState* state,
                       const ScatterLightingParameters& parameters) {
    while (lightScatterBatch(queue, state, parameters)) {
    }
    // No points are left to take, but the caller may use the colours or delete the lock as soon as
    // this returns, so batches held by other threads have to finish first.
    while (!isDrained(queue)) {
        std::this_thread::yield();
    }
}

void lightScatterList(ScatterPoint* first, miState* state, const InstanceSurface& surface,
                      const ScatterLightingParameters& parameters) {
    while (first != nullptr) {
        ScatterPoint* next = first;
        miInteger count = 0;
        // Finds the start of the following batch; lightPoints relies on the count and does not
        // check for the end of the list.
        for (; next != nullptr && count < SCATTER_BATCH_SIZE; next = next->next) {
            ++count;
        }
        lightPoints(first, count, state, surface, parameters);
        first = next;
    }
}

bool isLightingScatterPoints() {
    return lightingDepth > 0;
}

} // namespace kelo
