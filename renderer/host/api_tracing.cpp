// The renderer's tracing and light-sampling entry points and the hit triangle's
// vectors. Each call chooses its mode here: a state of a render thread traces the loaded scene
// (scene_tracing.h), any other state takes the scripted answers that unit tests
// queue (scripted_rays.h).
#include "host.h"
#include "scene_tracing.h"
#include "scripted_rays.h"
#include "vorn/mi_shader_api.h"

namespace {

using vorn::host::traceSceneRay;
using vorn::host::traceScriptedRay;
using vorn::host::tracesScene;

miVector directionOf(const miState* state, const miVector* direction) {
    if (direction != nullptr) {
        return *direction;
    }
    return state != nullptr ? state->dir : miVector{};
}

// One secondary ray of the type; the steps raise the child's trace levels.
miBoolean traceRay(miColor* result, miState* state, miInteger rayType, const miVector& direction,
                   miInteger reflectionStep, miInteger refractionStep) {
    return tracesScene(state)
               ? traceSceneRay(result, state, rayType, direction, reflectionStep, refractionStep)
               : traceScriptedRay(result, state, rayType, direction, reflectionStep, refractionStep);
}

void answerLightList(miInteger* count, miTag** lights, const std::vector<miTag>& list) {
    *count = static_cast<miInteger>(list.size());
    *lights = list.empty() ? nullptr : const_cast<miTag*>(list.data());
}

} // namespace

extern "C" {

miBoolean mi_trace_reflection(miColor* result, miState* state, miVector* dir) {
    return traceRay(result, state, miRAY_REFLECT, directionOf(state, dir), 1, 0);
}

miBoolean mi_trace_refraction(miColor* result, miState* state, miVector* dir) {
    return traceRay(result, state, miRAY_REFRACT, directionOf(state, dir), 0, 1);
}

miBoolean mi_trace_transparent(miColor* result, miState* state) {
    return traceRay(result, state, miRAY_TRANSPARENT, directionOf(state, nullptr), 0, 1);
}

miBoolean mi_trace_continue(miColor* result, miState* state) {
    return traceRay(result, state, state != nullptr ? state->type : miRAY_TRANSPARENT,
                    directionOf(state, nullptr), 0, 0);
}

miBoolean mi_trace_environment(miColor* result, miState* state, miVector* dir) {
    if (tracesScene(state)) {
        return vorn::host::traceSceneEnvironment(result, state, directionOf(state, dir));
    }
    return traceScriptedRay(result, state, miRAY_ENVIRONMENT, directionOf(state, dir), 0, 0);
}

miBoolean mi_trace_eye(miColor* result, miState* state, miVector* origin, miVector* dir) {
    if (tracesScene(state)) {
        return vorn::host::traceSceneEye(result, state, origin != nullptr ? *origin : state->org,
                                         directionOf(state, dir));
    }
    if (state != nullptr && origin != nullptr) {
        state->org = *origin;
    }
    const miBoolean hit = traceScriptedRay(result, state, miRAY_EYE, directionOf(state, dir), 0, 0);
    // A lens shader reads the hit from its own state.
    if (state != nullptr && state->child != nullptr) {
        state->instance = state->child->instance;
        state->dist = state->child->dist;
    }
    return hit;
}

miBoolean mi_trace_shadow(miColor* result, miState* state) {
    return tracesScene(state) ? vorn::host::traceSceneShadow(result, state)
                              : vorn::host::traceScriptedShadow(result, state);
}

// Scripted segment mode: the segments beyond the current occluder are unoccluded.
miBoolean mi_trace_shadow_seg(miColor* result, miState* state) {
    if (tracesScene(state)) {
        return vorn::host::traceSceneShadowSegment(result, state);
    }
    return result != nullptr && state != nullptr ? miTRUE : miFALSE;
}

void mi_instance_lightlist(miInteger* count, miTag** lights, miState* state) {
    if (count == nullptr || lights == nullptr) {
        return;
    }
    answerLightList(count, lights,
                    tracesScene(state) ? vorn::host::sceneLightList(state)
                                       : vorn::host::Host::instance().tracing().lightList());
}

void mi_exclusive_lightlist(miInteger* count, miTag** lights, miState* state) {
    if (count == nullptr || lights == nullptr) {
        return;
    }
    answerLightList(count, lights,
                    tracesScene(state) ? vorn::host::sceneLightList(state)
                                       : vorn::host::Host::instance().tracing().exclusiveLightList());
}

miBoolean mi_sample_light(miColor* color, miVector* dir, miScalar* dot_nl, miState* state, miTag light,
                          miInteger* samples) {
    return tracesScene(state) ? vorn::host::sampleSceneLight(color, dir, dot_nl, state, light, samples)
                              : vorn::host::sampleScriptedLight(color, dir, dot_nl, state, light, samples);
}

miBoolean mi_tri_vectors(miState* state, int which, int texture, miVector** a, miVector** b, miVector** c) {
    (void)texture;
    if (vorn::host::tracesScene(state)) {
        return vorn::host::sceneTriangleVectors(state, which, a, b, c);
    }
    std::array<miVector, 3>* vectors =
        vorn::host::Host::instance().tracing().triangleVectors(static_cast<char>(which));
    if (vectors == nullptr || a == nullptr || b == nullptr || c == nullptr) {
        return miFALSE;
    }
    *a = &(*vectors)[0];
    *b = &(*vectors)[1];
    *c = &(*vectors)[2];
    return miTRUE;
}

} // extern "C"
