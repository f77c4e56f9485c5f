/*
 * Each traced ray gets a child state, which is filled from a hit or a miss before a shader runs on
 * it. shadeRay then chooses between light shader, material and environment, and lets the ray's
 * volume change the colour last. The traceScene functions use the state's render thread directly,
 * so they need a state for which tracesScene is true. Shaders may trace again from the child,
 * which is how the ray tree deepens.
 */
#include "ray_tracer.h"

#include "child_states.h"
#include "geometry_bridge.h"
#include "hit_state.h"
#include "host.h"
#include "ray_volumes.h"
#include "scene_tracing.h"
#include "vorn/mi_shader_api.h"

namespace vorn::host {

namespace {

const miColor black{0.0f, 0.0f, 0.0f, 0.0f};

// Ray types without a case of their own meet the shapes visible to eye rays.
RayClass classOf(miInteger rayType) {
    switch (rayType) {
    case miRAY_REFLECT:
        return RayClass::reflection;
    case miRAY_REFRACT:
        return RayClass::refraction;
    case miRAY_TRANSPARENT:
        return RayClass::transparency;
    default:
        return RayClass::eye;
    }
}

// The child's levels must already count the new ray. With reflectionDepth 2, refractionDepth 2 and
// traceDepth 3, levels 2 and 1 pass, while 2 and 2 fail because their sum is 4. Switching
// options->trace off stops reflection and refraction rays; transparency rays still obey the depth
// limits.
bool mayTrace(const miState& child, miInteger rayType) {
    const miOptions* options = child.options;
    if (options == nullptr) {
        return false;
    }
    const bool secondary = rayType == miRAY_REFLECT || rayType == miRAY_REFRACT;
    return (!secondary || options->trace) && child.reflectionLevel <= options->reflectionDepth &&
           child.refractionLevel <= options->refractionDepth &&
           child.reflectionLevel + child.refractionLevel <= options->traceDepth;
}

bool checkArguments(const void* result, const miState* state, const char* function) {
    if (result == nullptr || state == nullptr) {
        Host::instance().errors().report(Misuse::badArgument,
                                         std::string(function) + ": needs a result and a state");
        return false;
    }
    return true;
}

// A ray of the state's ray tree, which meets the scene at the state's time.
geometry::Ray rayFrom(const miState& state, const miVector& origin, const miVector& direction) {
    geometry::Ray ray;
    ray.origin = toVec3(origin);
    ray.direction = geometry::normalize(toVec3(direction));
    ray.time = state.time;
    return ray;
}

// A child of the state for a new ray, with no light loop left from an earlier ray.
miState* newRayState(RenderThread& thread, miState* state, miInteger rayType) {
    miState* child = prepareChildState(state, rayType);
    if (child != nullptr) {
        thread.forgetLightLoops(child);
    }
    return child;
}

} // namespace

bool tracesScene(const miState* state) {
    return renderThreadOf(state) != nullptr;
}

miBoolean callEnvironment(miColor* result, miState* state) {
    const miTag shader = state->environment != 0    ? state->environment
                         : state->camera != nullptr ? state->camera->environment
                                                    : 0;
    if (shader == 0) {
        *result = black;
        return miFALSE;
    }
    return Host::instance().lifeCycle().call(shader, result, state, miCT_ENVIRONMENT);
}

// A ray that hits a visible light's shape sees the light: its shader runs on
// the ray's state, with the light instance set.
miBoolean shadeLightShape(RenderThread& thread, miState& state, miTag lightInstance, miColor* result) {
    const TracedLight* light = thread.scene().light(lightInstance);
    state.lightInstance = lightInstance;
    *result = black;
    // An instance that the scene does not list as a light leaves the result black and returns
    // false.
    return light != nullptr
               ? Host::instance().lifeCycle().call(light->light->shader, result, &state, miCT_LIGHT)
               : miFALSE;
}

miBoolean shadeRay(RenderThread& thread, miState& state, const geometry::Ray& ray, RayClass rayClass,
                   miColor* result) {
    geometry::Hit hit;
    miBoolean shaded = miFALSE;
    if (!thread.scene().intersect(ray, rayClass, hit)) {
        fillMissState(state, ray);
        shaded = callEnvironment(result, &state);
    } else {
        // The hit record is picked by the state's depth, so a ray traced from this hit's shader
        // does not overwrite the record that shader is still using.
        fillHitState(state, thread.scene(), ray, hit, thread.hitAt(stateDepth(&state)));
        const TracedObject& object = thread.scene().object(hit.shape);
        // A ray ending on a light's shape returns here, before the volume step below.
        if (object.lightShape) {
            return shadeLightShape(thread, state, object.instance, result);
        }
        *result = black;
        shaded = mi_call_material(result, &state);
    }
    // A ray that hits nothing still shows the volume it runs through.
    const bool volume = runRayVolume(state, result);
    // The volume has run by now even if shading failed, and either success is enough: a miss
    // without an environment shader still returns true when the volume shader succeeds.
    return shaded || volume ? miTRUE : miFALSE;
}

miBoolean traceSceneRay(miColor* result, miState* state, miInteger rayType, const miVector& direction,
                        miInteger reflectionStep, miInteger refractionStep) {
    if (!checkArguments(result, state, "trace")) {
        return miFALSE;
    }
    RenderThread& thread = *renderThreadOf(state);
    miState* child = newRayState(thread, state, rayType);
    if (child == nullptr) {
        return miFALSE;
    }
    // The steps must be added before mayTrace compares the levels with the limits.
    child->reflectionLevel += reflectionStep;
    child->refractionLevel += refractionStep;
    child->iorIn = state->ior;
    geometry::Ray ray = rayFrom(*state, state->point, direction);
    // Starting off the surface keeps the ray from meeting the surface it leaves. leavingOrigin
    // takes the direction that rayFrom has already normalised.
    ray.origin = leavingOrigin(*state, ray.direction);
    if (!mayTrace(*child, rayType)) {
        // A ray beyond the limits still leaves its child state described as a miss, but neither
        // the environment nor a volume shader runs and the colour is black.
        fillMissState(*child, ray);
        *result = black;
        return miFALSE;
    }
    return shadeRay(thread, *child, ray, classOf(rayType), result);
}

miBoolean traceSceneEye(miColor* result, miState* state, const miVector& origin, const miVector& direction) {
    if (!checkArguments(result, state, "mi_trace_eye")) {
        return miFALSE;
    }
    RenderThread& thread = *renderThreadOf(state);
    miState* child = newRayState(thread, state, miRAY_EYE);
    if (child == nullptr) {
        return miFALSE;
    }
    // The origin is the caller's own, so it is used as given, without the shift that traceSceneRay
    // applies.
    const miBoolean shaded =
        shadeRay(thread, *child, rayFrom(*state, origin, direction), RayClass::eye, result);
    // Copied back even when shading fails, so the caller can read from its own state what the ray
    // met and how far away.
    state->instance = child->instance;
    state->dist = child->dist;
    return shaded;
}

miBoolean traceSceneEnvironment(miColor* result, miState* state, const miVector& direction) {
    if (!checkArguments(result, state, "mi_trace_environment")) {
        return miFALSE;
    }
    miState* child = newRayState(*renderThreadOf(state), state, miRAY_ENVIRONMENT);
    if (child == nullptr) {
        return miFALSE;
    }
    // No intersection is tested: the child is filled as a miss whatever lies in that direction,
    // and no volume runs.
    fillMissState(*child, rayFrom(*state, state->point, direction));
    return callEnvironment(result, child);
}

} // namespace vorn::host
