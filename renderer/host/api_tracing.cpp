// The renderer's tracing and light-sampling entry points and the hit triangle's
// vectors, answered by the renderer services (host_services.h: a state of a
// render thread traces the loaded scene).
#include "host.h"
#include "vorn/mi_shader_api.h"

namespace {

vorn::host::RendererServices& services() {
    return vorn::host::Host::instance().services();
}

// Falls back from the caller's direction to the state's, and to a zero vector without a state, so
// the tracing functions can pass on a null state without dereferencing it.
miVector directionOf(const miState* state, const miVector* direction) {
    if (direction != nullptr) {
        return *direction;
    }
    return state != nullptr ? state->dir : miVector{};
}

// Hands out a pointer into the list itself, not a copy, so the list must outlive the caller's use
// of it. The const_cast only fits the C signature; callers must not write through the pointer. An
// empty list gives count 0 and null.
void answerLightList(miInteger* count, miTag** lights, const std::vector<miTag>& list) {
    *count = static_cast<miInteger>(list.size());
    *lights = list.empty() ? nullptr : const_cast<miTag*>(list.data());
}

} // namespace

extern "C" {

miBoolean mi_trace_reflection(miColor* result, miState* state, miVector* dir) {
    return services().trace(result, state, miRAY_REFLECT, directionOf(state, dir), 1, 0);
}

miBoolean mi_trace_refraction(miColor* result, miState* state, miVector* dir) {
    return services().trace(result, state, miRAY_REFRACT, directionOf(state, dir), 0, 1);
}

// Passing no direction makes the ray go on along the state's own. It carries the same final pair,
// 0 and 1, as a refraction, where a reflection passes 1 and 0.
miBoolean mi_trace_transparent(miColor* result, miState* state) {
    return services().trace(result, state, miRAY_TRANSPARENT, directionOf(state, nullptr), 0, 1);
}

// Keeps the type of the current ray and passes 0 for both final numbers, unlike the other traces.
// Without a state the type falls back to transparent.
miBoolean mi_trace_continue(miColor* result, miState* state) {
    return services().trace(result, state, state != nullptr ? state->type : miRAY_TRANSPARENT,
                            directionOf(state, nullptr), 0, 0);
}

miBoolean mi_trace_environment(miColor* result, miState* state, miVector* dir) {
    return services().traceEnvironment(result, state, directionOf(state, dir));
}

// Origin and direction fall back independently, so a caller may give one and take the other from
// the state.
miBoolean mi_trace_eye(miColor* result, miState* state, miVector* origin, miVector* dir) {
    const miVector from = origin != nullptr ? *origin : state != nullptr ? state->org : miVector{};
    return services().traceEye(result, state, from, directionOf(state, dir));
}

miBoolean mi_trace_shadow(miColor* result, miState* state) {
    return services().traceShadow(result, state);
}

miBoolean mi_trace_shadow_seg(miColor* result, miState* state) {
    return services().traceShadowSegment(result, state);
}

// Without both output pointers nothing is written and no list is requested.
void mi_instance_lightlist(miInteger* count, miTag** lights, miState* state) {
    if (count == nullptr || lights == nullptr) {
        return;
    }
    answerLightList(count, lights, services().lightList(state));
}

void mi_exclusive_lightlist(miInteger* count, miTag** lights, miState* state) {
    if (count == nullptr || lights == nullptr) {
        return;
    }
    answerLightList(count, lights, services().exclusiveLightList(state));
}

miBoolean mi_sample_light(miColor* color, miVector* dir, miScalar* dot_nl, miState* state, miTag light,
                          miInteger* samples) {
    return services().sampleLight(color, dir, dot_nl, state, light, samples);
}

// The texture number is not passed on, so the choice of vectors depends on which alone.
miBoolean mi_tri_vectors(miState* state, int which, int texture, miVector** a, miVector** b, miVector** c) {
    (void)texture;
    return services().triangleVectors(state, which, a, b, c);
}

} // extern "C"
