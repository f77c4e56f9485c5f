#include "scripted_rays.h"

#include "child_states.h"
#include "host.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorn::test {

namespace {

using vorn::host::Host;
using vorn::host::Misuse;
using vorn::host::prepareChildState;
using vorn::host::ShaderInstance;

// The direction is used as given, not normalised: distance 5 along (0, 0, -2) ends 10 units away.
miVector along(const miVector& origin, const miVector& direction, double distance) {
    const auto d = static_cast<miScalar>(distance);
    return {origin.x + direction.x * d, origin.y + direction.y * d, origin.z + direction.z * d};
}

// Runs a shader on the child; its result's first colour and its boolean replace the scripted ones.
miBoolean runOnChild(miTag shader, miInteger resultSize, miState* child, miColor& color) {
    Host& host = Host::instance();
    const ShaderInstance* instance = host.shaders().find(shader);
    // An unknown tag leaves `color` as the caller set it, so the scripted colour is still
    // delivered, with miFALSE.
    if (instance == nullptr) {
        host.errors().report(Misuse::unknownTag,
                             "scripted ray: tag " + std::to_string(shader) + " is not a shader instance");
        return miFALSE;
    }
    // The buffer must hold a whole colour even when the shader's own result is smaller, because a
    // full miColor is copied out below.
    const miInteger size =
        std::max<miInteger>({resultSize, instance->resultSize, miInteger{sizeof(miColor)}});
    // Elements of max_align_t align the buffer for any ordinary result type. The size rounds up to
    // whole elements: with 32-byte elements, 40 bytes give (40 + 31) / 32 = 2 elements.
    std::vector<std::max_align_t> result((static_cast<size_t>(size) + sizeof(std::max_align_t) - 1) /
                                         sizeof(std::max_align_t));
    std::memset(result.data(), 0, result.size() * sizeof(std::max_align_t)); // padding bytes included
    const miBoolean success = host.lifeCycle().call(shader, result.data(), child);
    std::memcpy(&color, result.data(), sizeof color);
    return success;
}

bool checkArguments(const void* result, const miState* state, const char* function) {
    if (result == nullptr || state == nullptr) {
        Host::instance().errors().report(Misuse::badArgument,
                                         std::string(function) + ": needs a result and a state");
        return false;
    }
    return true;
}

} // namespace

miBoolean traceScriptedRay(ScriptedTracing& tracing, miColor* result, miState* state, miInteger rayType,
                           const miVector& direction, miInteger reflectionStep, miInteger refractionStep) {
    if (!checkArguments(result, state, "trace")) {
        return miFALSE;
    }
    // The answer is taken before the child is prepared, so a call that gets no child still uses
    // one up.
    const std::optional<TraceAnswer> answer = tracing.nextTrace();
    miState* child = prepareChildState(state, answer && answer->rayType >= 0 ? answer->rayType : rayType);
    if (child == nullptr) {
        return miFALSE;
    }
    child->org = state->point;
    child->dir = direction;
    child->reflectionLevel += reflectionStep;
    child->refractionLevel += refractionStep;
    // Cleared before the queue is checked, so a ray without an answer leaves a child that shows no
    // hit at distance 0.
    child->instance = 0;
    child->lightInstance = 0;
    child->dist = 0.0;
    if (!answer) {
        *result = miColor{};
        return miFALSE;
    }
    child->dist = answer->distance;
    child->instance = answer->instance;
    child->lightInstance = answer->lightInstance;
    child->point = along(child->org, direction, answer->distance);
    miColor color = answer->color;
    miBoolean success = answer->success;
    if (answer->standIn) {
        success = answer->standIn(&color, child);
    } else if (answer->shader != 0) {
        success = runOnChild(answer->shader, answer->resultSize, child, color);
    }
    *result = color;
    return success;
}

miBoolean traceScriptedShadow(const ScriptedTracing& tracing, miColor* result, miState* state) {
    if (!checkArguments(result, state, "mi_trace_shadow")) {
        return miFALSE;
    }
    Host& host = Host::instance();
    // The list is a copy and is not used up: the next shadow ray meets the same occluders, unless
    // the test sets others.
    for (const ShadowOccluder& occluder : tracing.shadowOccluders()) {
        miState* child = prepareChildState(state, miRAY_SHADOW);
        if (child == nullptr) {
            return miFALSE;
        }
        child->instance = occluder.instance;
        child->dist = occluder.distance;
        // Measured from the state's own origin along its direction, unlike a traced ray, which
        // starts at the state's point.
        child->point = along(state->org, state->dir, occluder.distance);
        // Successive occluders work on the same `result`, so each one sees the colour its
        // predecessor left.
        const miBoolean goesOn =
            occluder.standIn
                ? occluder.standIn(result, child)
                : host.lifeCycle().callWithArgument(occluder.shader, result, child, nullptr, miCT_SHADOW);
        // A stopped ray turns black but keeps its alpha.
        if (!goesOn) {
            *result = miColor{0.0f, 0.0f, 0.0f, result->a};
            return miFALSE;
        }
    }
    // Light gets through if one channel is still above zero. With no occluders the incoming colour
    // decides: (0.2, 0, 0) gives miTRUE, black gives miFALSE.
    return result->r > 0.0f || result->g > 0.0f || result->b > 0.0f ? miTRUE : miFALSE;
}

miBoolean sampleScriptedLight(ScriptedTracing& tracing, miColor* color, miVector* direction, miScalar* dotNL,
                              miState* state, miTag light, miInteger* samples) {
    if (!checkArguments(color, state, "mi_sample_light")) {
        return miFALSE;
    }
    const std::optional<LightSample> sample = tracing.nextLightSample(light);
    if (!sample) {
        return miFALSE;
    }
    // The optional outputs are written before the light shader runs, so they hold the sample's
    // values even if that shader returns miFALSE.
    if (direction != nullptr) {
        *direction = sample->direction;
    }
    if (dotNL != nullptr) {
        *dotNL = sample->dotNL;
    }
    if (samples != nullptr) {
        *samples = sample->count;
    }
    miColor lightColor = sample->color;
    miBoolean lit = miTRUE;
    if (sample->shader != 0) {
        miState* child = prepareChildState(state, miRAY_LIGHT);
        if (child == nullptr) {
            return miFALSE;
        }
        // The light ray runs from the light towards the shaded point.
        child->lightInstance = light;
        // With the point at (0, 0, 0), direction (0, 1, 0) and distance 3, the light ray starts at
        // (0, 3, 0) and runs along (0, -1, 0).
        child->org = along(state->point, sample->direction, sample->distance);
        child->dir = {-sample->direction.x, -sample->direction.y, -sample->direction.z};
        child->dist = sample->distance;
        child->dot_nd = sample->dotNL;
        lit = runOnChild(sample->shader, 0, child, lightColor);
    }
    *color = lightColor;
    return lit;
}

} // namespace vorn::test
