// Shadow rays of the loaded scene. A shadow ray runs from the shaded point of
// a light state towards the light (its sampled origin, or against the
// direction of a directional light). Each occluder that casts shadows runs
// the shadow shader of its material on a type-5 child state, nearest to the
// point first (all found by one search along the ray); an occluder without one blocks the light. In segment
// mode (options shadow 's') only the first occluder is run, and its shadow shader continues the ray beyond
// itself with mi_trace_shadow_seg.
#include "child_states.h"
#include "geometry_bridge.h"
#include "hit_state.h"
#include "host.h"
#include "scene_tracing.h"
#include "vorn/mi_shader_api.h"

#include <limits>
#include <vector>

namespace vorn::host {

namespace {

constexpr double surfaceOffset = 1e-4;
constexpr size_t deepestSearch = 4096;
constexpr miUchar segmentMode = 's';

bool shadowsOff(const miState* state) {
    return state->options == nullptr || !state->options->trace || state->options->shadow == 0;
}

bool lit(const miColor& color) {
    return color.r > 0.0f || color.g > 0.0f || color.b > 0.0f;
}

// The light state the shadow ray belongs to: the state or its nearest light-ray ancestor.
const miState* lightStateOf(const miState* state) {
    size_t depth = 0;
    for (const miState* s = state; s != nullptr && depth < deepestSearch; s = s->parent, ++depth) {
        if (s->type == miRAY_LIGHT) {
            return s;
        }
    }
    return nullptr;
}

// The ray from the state's point towards the light of the light state,
// leaving the surface the state's hit lies on.
geometry::Ray rayTowardsLight(const TracedScene& scene, const miState& light, const miState& from) {
    geometry::Ray ray;
    ray.origin = toVec3(from.point);
    ray.time = light.time;
    if (from.hit != nullptr) {
        ray.start = {from.hit->shape, from.primitiveIndex};
    }
    const TracedLight* traced = scene.light(light.lightInstance);
    if (traced != nullptr && traced->light->kind == 1) {
        ray.direction = geometry::normalize(-toVec3(light.dir));
    } else {
        const geometry::Vec3 towards = toVec3(light.org) - ray.origin;
        ray.direction = geometry::normalize(towards);
        ray.tMax = geometry::length(towards) - surfaceOffset;
    }
    ray.origin = leavingOrigin(from, ray.direction);
    return ray;
}

// Runs the occluder's shadow shader; false when it blocks the light (the result then black).
bool passOccluder(RenderThread& thread, miState* from, const miState& light, const geometry::Ray& ray,
                  const geometry::Hit& hit, miColor* result) {
    miState* child = prepareChildState(from, miRAY_SHADOW);
    if (child == nullptr) {
        return false;
    }
    thread.forgetLightLoops(child);
    fillHitState(*child, thread.scene(), ray, hit, thread.hitAt(stateDepth(child)));
    child->lightInstance = light.lightInstance;
    if (!mi_call_shadow_material(result, child)) {
        *result = miColor{0.0f, 0.0f, 0.0f, result->a};
        return false;
    }
    return true;
}

// The first occluder beyond `from` only; its shadow shader continues the segments.
miBoolean traceSegment(miColor* result, miState* from, const miState& light) {
    RenderThread& thread = *renderThreadOf(from);
    const geometry::Ray ray = rayTowardsLight(thread.scene(), light, *from);
    geometry::Hit hit;
    if (thread.scene().intersect(ray, RayClass::shadow, hit) &&
        !passOccluder(thread, from, light, ray, hit, result)) {
        return miFALSE;
    }
    return lit(*result) ? miTRUE : miFALSE;
}

// Every occluder along the ray from one search, nearest first; a hit within
// the surface offset of the one before is the same surface and is passed over.
miBoolean traceAllOccluders(miColor* result, miState* from, const miState& light) {
    RenderThread& thread = *renderThreadOf(from);
    const geometry::Ray ray = rayTowardsLight(thread.scene(), light, *from);
    std::vector<geometry::Hit> hits;
    thread.scene().hitsAlong(ray, RayClass::shadow, hits);
    double passed = ray.tMin;
    for (const geometry::Hit& hit : hits) {
        if (hit.t <= passed) {
            continue;
        }
        if (!passOccluder(thread, from, light, ray, hit, result)) {
            return miFALSE;
        }
        passed = hit.t + surfaceOffset;
    }
    return lit(*result) ? miTRUE : miFALSE;
}

bool checkArguments(const miColor* result, const miState* state, const miState*& light,
                    const char* function) {
    light = state != nullptr ? lightStateOf(state) : nullptr;
    if (result == nullptr || light == nullptr) {
        Host::instance().errors().report(Misuse::badArgument,
                                         std::string(function) + ": needs a result and a light state");
        return false;
    }
    return true;
}

} // namespace

miBoolean traceSceneShadow(miColor* result, miState* state) {
    const miState* light = nullptr;
    if (!checkArguments(result, state, light, "mi_trace_shadow")) {
        return miFALSE;
    }
    if (shadowsOff(state)) {
        return miTRUE;
    }
    if (state->options->shadow == segmentMode) {
        return traceSegment(result, state, *light);
    }
    return traceAllOccluders(result, state, *light);
}

miBoolean traceSceneShadowSegment(miColor* result, miState* state) {
    const miState* light = nullptr;
    if (!checkArguments(result, state, light, "mi_trace_shadow_seg")) {
        return miFALSE;
    }
    if (shadowsOff(state)) {
        return miTRUE;
    }
    return traceSegment(result, state, *light);
}

} // namespace vorn::host
