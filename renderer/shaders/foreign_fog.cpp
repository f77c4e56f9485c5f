// Volume materials of another library. foreignFog returns one marched step's
// colour, glow, matte and transparency; foreignFogLayers is called once for a
// primitive's whole interval and pushes its own samples onto the engine's
// sample stack, as a library built on the same toolkit would.
#include "kelo/keloStack.h"
#include "kelo/keloVolumeRecords.h"
#include "standin_shaders.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Marched steps answered, for the benchmarks' volume samples per second. One
// counter per render thread slot, each on a cache line of its own, so that
// threads counting steps do not contend for one line.
struct alignas(64) StepCounter {
    std::atomic<unsigned long long> steps{0};
};
constexpr std::size_t stepCounterSlots = 64;
std::array<StepCounter, stepCounterSlots> stepsAnswered;

struct StepResult {
    miColor color;
    miColor glow;
    miColor matte;
    miColor transparency;
};

// The light of the instance's lights at the state's point, each light's samples averaged.
miColor incomingLight(miState* state) {
    miInteger count = 0;
    miTag* lights = nullptr;
    mi_instance_lightlist(&count, &lights, state);
    miColor sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (miInteger k = 0; lights != nullptr && k < count; ++k) {
        miColor light{};
        miVector direction{};
        miScalar dotNL = 0.0f;
        miInteger samples = 0;
        miColor lightSum{0.0f, 0.0f, 0.0f, 0.0f};
        while (mi_sample_light(&light, &direction, &dotNL, state, lights[k], &samples)) {
            lightSum.r += light.r;
            lightSum.g += light.g;
            lightSum.b += light.b;
        }
        const miScalar perSample = samples > 0 ? 1.0f / static_cast<miScalar>(samples) : 0.0f;
        sum.r += lightSum.r * perSample;
        sum.g += lightSum.g * perSample;
        sum.b += lightSum.b * perSample;
    }
    return sum;
}

// Extinction at the middle of the step.
miScalar extinctionOf(const miState* state, const ForeignFogParameters* paras) {
    const miScalar y = 0.5f * (state->org.y + state->point.y);
    return paras->density * std::exp(-paras->falloff * y);
}

void* push(Stack* stack) {
    void* element = stack->pool != nullptr ? mi_mem_blkfallocate(stack->pool) : nullptr;
    if (element == nullptr) {
        return nullptr;
    }
    std::memcpy(element, &stack->top, sizeof stack->top);
    stack->top = element;
    ++stack->count;
    return element;
}

void pushSample(Stack* stack, miInteger kind, miScalar t, const miColor& colour,
                const miColor& transparency) {
    auto* s = static_cast<VolumeSample*>(push(stack));
    if (s == nullptr) {
        return;
    }
    s->t = t;
    s->segmentLength = 0.0f;
    s->weight = 1.0f;
    s->kind = kind;
    s->color = colour;
    s->glow = miColor{0.0f, 0.0f, 0.0f, 0.0f};
    s->matte = miColor{1.0f - transparency.r, 1.0f - transparency.g, 1.0f - transparency.b, 1.0f};
    s->transparency = transparency;
    s->primitive = nullptr;
}

} // namespace

STANDIN_EXPORT unsigned long long foreignFogSteps() {
    unsigned long long total = 0;
    for (const StepCounter& counter : stepsAnswered) {
        total += counter.steps.load(std::memory_order_relaxed);
    }
    return total;
}

STANDIN_SHADER(foreignFog) {
    auto* result = static_cast<StepResult*>(resultPointer);
    const auto* paras = static_cast<const ForeignFogParameters*>(parameterBlock);
    if (result == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    stepsAnswered[state->threadNumber % stepCounterSlots].steps.fetch_add(1, std::memory_order_relaxed);
    const auto T = static_cast<miScalar>(std::exp(-extinctionOf(state, paras) * state->dist));
    const miScalar opacity = 1.0f - T;
    // Shadow rays through the fog only ask how much light it lets through.
    const bool lights = paras->lit && state->type != miRAY_SHADOW && state->type != miRAY_LIGHT;
    const miColor light = lights ? incomingLight(state) : miColor{0.0f, 0.0f, 0.0f, 0.0f};
    const miColor& c = paras->color;
    result->color =
        miColor{c.r * (light.r + paras->ambient) * opacity, c.g * (light.g + paras->ambient) * opacity,
                c.b * (light.b + paras->ambient) * opacity, opacity};
    result->glow =
        miColor{paras->glow.r * opacity, paras->glow.g * opacity, paras->glow.b * opacity, opacity};
    result->matte = miColor{opacity, opacity, opacity, opacity};
    result->transparency = miColor{T, T, T, T};
    return miTRUE;
}

STANDIN_SHADER(foreignFogLayers) {
    auto* samples = static_cast<Stack*>(resultPointer);
    const auto* paras = static_cast<const ForeignFogLayersParameters*>(parameterBlock);
    if (samples == nullptr || state == nullptr || paras == nullptr) {
        return miFALSE;
    }
    const auto length = static_cast<miScalar>(state->dist);
    const miColor extinction{paras->density, paras->density, paras->density, 1.0f};
    pushSample(samples, VOLUME_MATERIAL_ENTER, 0.0f, paras->color, extinction);
    pushSample(samples, VOLUME_POINT, 0.5f * length, paras->layerColor, paras->layerTransparency);
    pushSample(samples, VOLUME_MATERIAL_LEAVE, length, paras->color, extinction);
    return miTRUE;
}
