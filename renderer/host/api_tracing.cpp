// The renderer's tracing entry points, answered by the scripted mode.
#include "host.h"
#include "scripted_rays.h"
#include "vorn/mi_shader_api.h"

namespace {

using vorn::host::traceScriptedRay;

miVector directionOf(const miState* state, const miVector* direction) {
    if (direction != nullptr) {
        return *direction;
    }
    return state != nullptr ? state->dir : miVector{};
}

} // namespace

extern "C" {

miBoolean mi_trace_reflection(miColor* result, miState* state, miVector* dir) {
    return traceScriptedRay(result, state, miRAY_REFLECT, directionOf(state, dir), 1, 0);
}

miBoolean mi_trace_refraction(miColor* result, miState* state, miVector* dir) {
    return traceScriptedRay(result, state, miRAY_REFRACT, directionOf(state, dir), 0, 1);
}

miBoolean mi_trace_transparent(miColor* result, miState* state) {
    return traceScriptedRay(result, state, miRAY_TRANSPARENT, directionOf(state, nullptr), 0, 1);
}

miBoolean mi_trace_continue(miColor* result, miState* state) {
    return traceScriptedRay(result, state, state != nullptr ? state->type : miRAY_TRANSPARENT,
                            directionOf(state, nullptr), 0, 0);
}

miBoolean mi_trace_environment(miColor* result, miState* state, miVector* dir) {
    return traceScriptedRay(result, state, miRAY_ENVIRONMENT, directionOf(state, dir), 0, 0);
}

miBoolean mi_trace_eye(miColor* result, miState* state, miVector* origin, miVector* dir) {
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
    return vorn::host::traceScriptedShadow(result, state);
}

// Segment mode: the segments beyond the current occluder are unoccluded.
miBoolean mi_trace_shadow_seg(miColor* result, miState* state) {
    return result != nullptr && state != nullptr ? miTRUE : miFALSE;
}

void mi_instance_lightlist(miInteger* count, miTag** lights, miState* state) {
    (void)state;
    if (count == nullptr || lights == nullptr) {
        return;
    }
    const std::vector<miTag>& list = vorn::host::Host::instance().tracing().lightList();
    *count = static_cast<miInteger>(list.size());
    *lights = list.empty() ? nullptr : const_cast<miTag*>(list.data());
}

void mi_exclusive_lightlist(miInteger* count, miTag** lights, miState* state) {
    (void)state;
    if (count == nullptr || lights == nullptr) {
        return;
    }
    const std::vector<miTag>& list = vorn::host::Host::instance().tracing().exclusiveLightList();
    *count = static_cast<miInteger>(list.size());
    *lights = list.empty() ? nullptr : const_cast<miTag*>(list.data());
}

miBoolean mi_sample_light(miColor* color, miVector* dir, miScalar* dot_nl, miState* state, miTag light,
                          miInteger* samples) {
    return vorn::host::sampleScriptedLight(color, dir, dot_nl, state, light, samples);
}

} // extern "C"
