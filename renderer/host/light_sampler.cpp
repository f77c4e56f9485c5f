// Light sampling in the loaded scene. Each call of mi_sample_light runs the
// light shader of the next sample of the light on a type-4 child state: its
// origin is the light's origin, or for an area shape a point on the shape
// (light.samples of them, placed with mi_sample's numbers), its direction runs
// from there towards the shaded point. Samples from behind a surface's normal
// are skipped before the light shader runs (a two-sided material samples
// again with its normals negated), as are samples the light shader reports
// unlit; the count handed back is the light's whole sample count.
#include "child_states.h"
#include "geometry_bridge.h"
#include "host.h"
#include "matrix_math.h"
#include "quasi_random_sampler.h"
#include "render_context.h"
#include "scene_tracing.h"

#include <cmath>

namespace vorn::host {

namespace {

using geometry::Vec3;

constexpr double pi = 3.14159265358979323846;
constexpr miInteger directionalKind = 1;

miInteger sampleCount(const miLight& light) {
    return light.areaKind == miLIGHT_AREA_NONE || light.samples < 1 ? 1 : light.samples;
}

// Two unit vectors across the axis.
void basisAcross(const Vec3& axis, Vec3& e1, Vec3& e2) {
    const Vec3 helper = std::fabs(axis.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    e1 = geometry::normalize(geometry::cross(axis, helper));
    e2 = geometry::cross(geometry::normalize(axis), e1);
}

// Sample (s, t) of the light's shape, in light space.
Vec3 shapePoint(const miLight& light, double s, double t) {
    const Vec3 origin = toVec3(light.origin);
    switch (light.areaKind) {
    case miLIGHT_AREA_RECTANGLE:
        return origin + toVec3(light.edgeU) * (s - 0.5) + toVec3(light.edgeV) * (t - 0.5);
    case miLIGHT_AREA_DISC: {
        Vec3 e1, e2;
        basisAcross(toVec3(light.discNormal), e1, e2);
        const double r = light.radius * std::sqrt(s);
        return origin + e1 * (r * std::cos(2 * pi * t)) + e2 * (r * std::sin(2 * pi * t));
    }
    case miLIGHT_AREA_SPHERE: {
        const double z = 1 - 2 * s;
        const double r = std::sqrt(std::fmax(0.0, 1 - z * z));
        return origin + Vec3{r * std::cos(2 * pi * t), r * std::sin(2 * pi * t), z} * light.radius;
    }
    default:
        return origin;
    }
}

// Where sample k of the light lies, in internal space.
miVector sampleOrigin(const TracedLight& traced, const miState* state, miInteger k) {
    double numbers[2] = {0.5, 0.5};
    miInteger instance = k;
    if (traced.light->areaKind != miLIGHT_AREA_NONE) {
        quasiRandomSample(numbers, &instance, state, 2, nullptr);
    }
    return transformPoint(toMiVector(shapePoint(*traced.light, numbers[0], numbers[1])),
                          traced.record->toWorld);
}

struct LightRay {
    miVector origin;
    miVector direction; // from the light towards the point, unit
    double distance;    // 0 for a directional light
};

bool lightRayOf(const TracedLight& traced, const miState* state, miInteger k, LightRay& ray) {
    ray.origin = sampleOrigin(traced, state, k);
    if (traced.light->kind == directionalKind) {
        ray.direction = toMiVector(
            geometry::normalize(toVec3(transformVector(traced.light->direction, traced.record->toWorld))));
        ray.distance = 0.0;
        return true;
    }
    const Vec3 fromLight = toVec3(state->point) - toVec3(ray.origin);
    ray.distance = geometry::length(fromLight);
    ray.direction = toMiVector(geometry::normalize(fromLight));
    return ray.distance > 0.0;
}

// A surface is lit from the side its normal faces only; a volume shader (a fog
// in front of the surface) samples lights on either side.
bool behindTheSurface(const miState* state, const miVector& towardsLight) {
    const miRenderContext* context = state->renderContext;
    if (state->primitive == nullptr ||
        (context != nullptr && !context->callTypes.empty() && context->callTypes.back() == miCT_VOLUME)) {
        return false;
    }
    const miVector& n = state->normal;
    return n.x * towardsLight.x + n.y * towardsLight.y + n.z * towardsLight.z <= 0.0f;
}

// Runs the light shader for one sample; true when it reports the point lit.
bool runLightShader(RenderThread& thread, const TracedLight& traced, miState* state, const LightRay& ray,
                    miColor& color) {
    miState* child = prepareChildState(state, miRAY_LIGHT);
    if (child == nullptr) {
        return false;
    }
    thread.forgetLightLoops(child);
    child->lightInstance = traced.instance;
    child->org = ray.origin;
    child->dir = ray.direction;
    child->dist = ray.distance;
    child->dot_nd = -(state->normal.x * ray.direction.x + state->normal.y * ray.direction.y +
                      state->normal.z * ray.direction.z);
    color = miColor{};
    return Host::instance().lifeCycle().call(traced.light->shader, &color, child) != miFALSE;
}

} // namespace

miBoolean sampleSceneLight(miColor* color, miVector* direction, miScalar* dotNL, miState* state, miTag light,
                           miInteger* samples) {
    RenderThread* thread = renderThreadOf(state);
    const TracedLight* traced = thread != nullptr ? thread->scene().light(light) : nullptr;
    if (color == nullptr || traced == nullptr) {
        Host::instance().errors().report(Misuse::badArgument, "mi_sample_light: tag " +
                                                                  std::to_string(light) +
                                                                  " is not a light instance of the scene");
        return miFALSE;
    }
    const miInteger count = sampleCount(*traced->light);
    if (samples != nullptr) {
        *samples = count;
    }
    for (;;) {
        // Fetched afresh each time: the shaders may start light loops of their own.
        const miInteger k = thread->lightSampleCounter(state, light)++;
        if (k >= count) {
            thread->endLightLoop(state, light);
            return miFALSE;
        }
        LightRay ray{};
        miColor lightColor{};
        if (!lightRayOf(*traced, state, k, ray)) {
            continue;
        }
        const miVector towards{-ray.direction.x, -ray.direction.y, -ray.direction.z};
        if (behindTheSurface(state, towards) || !runLightShader(*thread, *traced, state, ray, lightColor)) {
            continue;
        }
        *color = lightColor;
        if (direction != nullptr) {
            *direction = towards;
        }
        if (dotNL != nullptr) {
            *dotNL = state->normal.x * towards.x + state->normal.y * towards.y + state->normal.z * towards.z;
        }
        return miTRUE;
    }
}

const std::vector<miTag>& sceneLightList(const miState* state) {
    return renderThreadOf(state)->scene().lightList(state->instance);
}

} // namespace vorn::host
