// Light sampling in the loaded scene. Each call of mi_sample_light runs the
// light shader of the next sample of the light on a type-4 child state: its
// origin is the light's origin, or for an area shape a point on the shape
// (light.samples of them, placed with mi_sample's numbers: on a rectangle,
// disc, sphere or cylinder of light space, or on the surface of an object),
// its direction runs from there towards the shaded point. Samples from behind
// a surface's normal are skipped before the light shader runs (a two-sided
// material samples again with its normals negated), as are points outside a
// volume light's bounds and samples the light shader reports unlit; the count
// handed back is the light's whole sample count.
#include "child_states.h"
#include "geometry_bridge.h"
#include "host.h"
#include "matrix_math.h"
#include "quasi_random_sampler.h"
#include "ray_volumes.h"
#include "render_context.h"
#include "scene_tracing.h"

#include <algorithm>
#include <cmath>

namespace vorn::host {

namespace {

using geometry::Vec3;

constexpr double pi = 3.14159265358979323846;
constexpr miInteger directionalKind = 1;
constexpr miInteger volumeKind = 3;

miInteger sampleCount(const miLight& light) {
    return light.areaKind == miLIGHT_AREA_NONE || light.samples < 1 ? 1 : light.samples;
}

// Point (s, t) of the unit sphere, evenly spread over its surface.
Vec3 spherePoint(double s, double t) {
    const double z = 1 - 2 * s;
    const double r = std::sqrt(std::fmax(0.0, 1 - z * z));
    return Vec3{r * std::cos(2 * pi * t), r * std::sin(2 * pi * t), z};
}

// Sample (s, t) of the light's shape, in light space.
Vec3 shapePoint(const miLight& light, double s, double t) {
    const Vec3 origin = toVec3(light.origin);
    switch (light.areaKind) {
    case miLIGHT_AREA_RECTANGLE:
        return origin + toVec3(light.edgeU) * (s - 0.5) + toVec3(light.edgeV) * (t - 0.5);
    case miLIGHT_AREA_DISC: {
        Vec3 e1, e2;
        geometry::basisAcross(toVec3(light.discNormal), e1, e2);
        const double r = light.radius * std::sqrt(s);
        return origin + e1 * (r * std::cos(2 * pi * t)) + e2 * (r * std::sin(2 * pi * t));
    }
    case miLIGHT_AREA_SPHERE:
        return origin + spherePoint(s, t) * light.radius;
    case miLIGHT_AREA_CYLINDER: {
        const double angle = 2 * pi * t;
        return origin +
               Vec3{(s - 0.5) * light.length, light.radius * std::sin(angle), light.radius * std::cos(angle)};
    }
    default:
        return origin;
    }
}

// Sample (s, t) of the surface of the light's object, in internal space: on a
// mesh the triangle by its share of the area, then a point of it.
Vec3 objectPoint(const TracedScene& scene, const TracedLight& traced, double s, double t) {
    const geometry::SceneGeometry& geometry = scene.geometry();
    if (geometry.kind(traced.objectShape) == geometry::SceneGeometry::Kind::sphere) {
        const geometry::Sphere& sphere = geometry.sphere(traced.objectShape);
        return sphere.center + spherePoint(s, t) * sphere.radius;
    }
    const std::vector<double>& areas = traced.cumulativeArea;
    if (areas.empty() || !(areas.back() > 0.0)) {
        return toVec3(transformPoint(traced.light->origin, traced.record->toWorld));
    }
    const double at = s * areas.back();
    const size_t k =
        std::min<size_t>(std::upper_bound(areas.begin(), areas.end(), at) - areas.begin(), areas.size() - 1);
    const double below = k == 0 ? 0.0 : areas[k - 1];
    const double within = areas[k] > below ? (at - below) / (areas[k] - below) : 0.0;
    Vec3 p[3];
    geometry.positionsAtTime(traced.objectShape, static_cast<uint32_t>(k), 0.0, p);
    const double a = std::sqrt(within);
    return p[0] * (1 - a) + p[1] * (a * (1 - t)) + p[2] * (a * t);
}

// Where sample k of the light lies, in internal space.
miVector sampleOrigin(const TracedScene& scene, const TracedLight& traced, const miState* state,
                      miInteger k) {
    double numbers[2] = {0.5, 0.5};
    miInteger instance = k;
    if (traced.light->areaKind != miLIGHT_AREA_NONE) {
        quasiRandomSample(numbers, &instance, state, 2, nullptr);
    }
    if (traced.light->areaKind == miLIGHT_AREA_OBJECT) {
        return toMiVector(objectPoint(scene, traced, numbers[0], numbers[1]));
    }
    return transformPoint(toMiVector(shapePoint(*traced.light, numbers[0], numbers[1])),
                          traced.record->toWorld);
}

// A volume light lights only what lies within its light-space bounds.
bool outsideVolumeBounds(const TracedLight& traced, const miState* state) {
    if (traced.light->kind != volumeKind) {
        return false;
    }
    const miVector p = transformPoint(state->point, traced.record->toObject);
    const miVector& lower = traced.light->boundsMin;
    const miVector& upper = traced.light->boundsMax;
    return !(p.x > lower.x && p.x < upper.x && p.y > lower.y && p.y < upper.y && p.z > lower.z &&
             p.z < upper.z);
}

struct LightRay {
    miVector origin;
    miVector direction; // from the light towards the point, unit
    double distance;    // 0 for a directional light
    miScalar dotNd;     // the cosine between the normal and the way to the light
};

bool lightRayOf(const TracedScene& scene, const TracedLight& traced, const miState* state, miInteger k,
                LightRay& ray) {
    ray.origin = sampleOrigin(scene, traced, state, k);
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
// in front of the surface) and a material that clears the normal (fur, lit by
// its tangent alone) sample lights on either side.
bool behindTheSurface(const miState* state, const miVector& towardsLight) {
    const miRenderContext* context = state->renderContext;
    if (state->primitive == nullptr ||
        (context != nullptr && !context->callTypes.empty() && context->callTypes.back() == miCT_VOLUME)) {
        return false;
    }
    const miVector& n = state->normal;
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
        return false;
    }
    return n.x * towardsLight.x + n.y * towardsLight.y + n.z * towardsLight.z <= 0.0f;
}

// Runs the light shader for one sample; true when it reports the point lit.
// The shader may turn the light's direction (a volume light shines along its
// own): the ray takes the direction and dot_nd the shader left.
bool runLightShader(RenderThread& thread, const TracedLight& traced, miState* state, LightRay& ray,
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
    const bool lit = Host::instance().lifeCycle().call(traced.light->shader, &color, child) != miFALSE;
    ray.direction = child->dir;
    ray.dotNd = child->dot_nd;
    if (lit) {
        runRayVolume(*child, &color);
    }
    return lit;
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
        if (outsideVolumeBounds(*traced, state) || !lightRayOf(thread->scene(), *traced, state, k, ray)) {
            continue;
        }
        const miVector towards{-ray.direction.x, -ray.direction.y, -ray.direction.z};
        if (behindTheSurface(state, towards) || !runLightShader(*thread, *traced, state, ray, lightColor)) {
            continue;
        }
        *color = lightColor;
        if (direction != nullptr) {
            *direction = {-ray.direction.x, -ray.direction.y, -ray.direction.z};
        }
        if (dotNL != nullptr) {
            *dotNL = ray.dotNd;
        }
        return miTRUE;
    }
}

const std::vector<miTag>& sceneLightList(const miState* state) {
    return renderThreadOf(state)->scene().lightList(state->instance);
}

} // namespace vorn::host
