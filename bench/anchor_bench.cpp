// The anchor of the render benchmarks: one scene of three spheres on a floor,
// Lambert materials and one point light with one shadow ray, rendered with one
// thread by the stand-in renderer with the library, and by a minimal Embree
// loop that does only the arithmetic (Embree's own spheres and a floor quad,
// the same eye rays, Lambert's cosine and one occlusion ray per hit). The
// items are the eye samples, so the two rates side by side give the
// framework's cost over the arithmetic.
#include "loaded_scene.h"
#include "ray.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vorn;
using geometry::Vec3;
using nlohmann::json;

// Component by component, so each colour channel of the light is scaled by the same channel of the
// albedo.
Vec3 product(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Needs an array of at least three numbers: a const json index past the end is undefined, and an
// element that is no number makes get throw.
Vec3 vectorOf(const json& value) {
    return {value[0].get<double>(), value[1].get<double>(), value[2].get<double>()};
}

// Loaded on the first call and kept until exit, so repeated runs of the benchmark share one load.
const bench::LoadedScene& standInScene() {
    static const bench::LoadedScene scene(VORN_ANCHOR_SCENE, "anchor_bench");
    return scene;
}

// A pinhole camera looking from `from` to `to`, the image plane at distance
// `focal`, `aperture` wide.
struct Pinhole {
    Vec3 origin, right, up, forward;
    int width = 0, height = 0;

    explicit Pinhole(const json& camera) {
        const json& lookAt = camera["transform"]["lookAt"];
        origin = vectorOf(lookAt["from"]);
        width = camera["resolution"][0].get<int>();
        height = camera["resolution"][1].get<int>();
        const double aperture = camera.value("aperture", 1.0);
        // forward carries the focal distance as its length, so direction() can add image-plane
        // offsets to it without scaling. A longer focal therefore narrows the view.
        forward = normalize(vectorOf(lookAt["to"]) - origin) * camera.value("focal", 1.0);
        // One step of right is one pixel on the image plane. With aperture 1 and width 200 the
        // step is 0.005, so raster x 0 lies 100 steps, or 0.5, left of the centre. The scene's up
        // vector must not be parallel to the view, or the cross product has no direction to
        // normalise.
        right = normalize(cross(forward, vectorOf(lookAt["up"]))) * (aperture / width);
        // Rebuilt from right and forward so that all three axes are perpendicular even when the
        // scene's up vector is tilted. It takes the same step as right, which keeps pixels square;
        // the image's height follows from the resolution.
        up = normalize(cross(right, forward)) * (aperture / width);
    }

    // Raster coordinates are in pixels and may be fractional; (width / 2, height / 2) looks along
    // forward. Raster y grows along up, so row 0 is the bottom of the image.
    Vec3 direction(double rasterX, double rasterY) const {
        return normalize(forward + right * (rasterX - width * 0.5) + up * (rasterY - height * 0.5));
    }
};

// The same scene file read for the minimal loop: camera, geometry, albedo per
// geometry, the light's place and colour.
struct MinimalScene {
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = nullptr;
    // Must stay declared before camera and samplesPerPixel: members are initialised in declaration
    // order, and both read root.
    json root = json::parse(std::ifstream(VORN_ANCHOR_SCENE));
    Pinhole camera{root["camera"]};
    int samplesPerPixel = root["options"]["samplesPerPixel"].get<int>();
    std::vector<Vec3> albedo; // by Embree geometry id
    Vec3 lightPosition;
    Vec3 lightColour;

    // Follows each object's names to its albedo: object to material, material to its shading
    // engine, the engine's surfaceShader connection to the Lambert shader, and from there to color
    // times diffuse. Shaders and materials are indexed by name first; where a name occurs twice,
    // the later entry wins.
    MinimalScene() {
        std::map<std::string, json> shaders;
        for (const json& shader : root["shaders"]) {
            shaders[shader["name"].get<std::string>()] = shader;
        }
        std::map<std::string, std::string> materialEngine;
        for (const json& material : root["materials"]) {
            materialEngine[material["name"].get<std::string>()] = material["shader"].get<std::string>();
        }
        // Only the first light is read. Its intensity is folded into the colour here, so shade()
        // has a single factor to apply.
        const json& light = root["lights"][0];
        lightPosition = vectorOf(light["transform"]["translate"]);
        const json& lightParameters = shaders[light["shader"].get<std::string>()]["parameters"];
        lightColour = vectorOf(lightParameters["colour"]) * lightParameters["intensity"].get<double>();

        scene = rtcNewScene(device);
        for (const json& object : root["objects"]) {
            const std::string engine = materialEngine[object["material"].get<std::string>()];
            const std::string lambert = shaders[engine]["parameters"]["surfaceShader"]["connect"];
            const json& parameters = shaders[lambert]["parameters"];
            // Embree numbers attached geometries from 0 upwards, so one push per attach keeps
            // albedo[geomID] matched to its object. Skipping an object in only one of the two
            // would shift every later colour.
            albedo.push_back(vectorOf(parameters["color"]) * parameters["diffuse"].get<double>());
            // An object without a "sphere" entry becomes the fixed floor, whatever shape it
            // describes.
            RTCGeometry shape = object.contains("sphere") ? sphere(object["sphere"]) : floor();
            rtcCommitGeometry(shape);
            rtcAttachGeometry(scene, shape);
            // The scene holds its own reference after the attach, so dropping this one leaves the
            // scene as the geometry's owner.
            rtcReleaseGeometry(shape);
        }
        // Rays may be traced only after this commit, which builds the acceleration structure from
        // the geometries attached above.
        rtcCommitScene(scene);
    }
    ~MinimalScene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    // A copy would release the same Embree handles a second time in its destructor.
    MinimalScene(const MinimalScene&) = delete;
    MinimalScene& operator=(const MinimalScene&) = delete;

    RTCGeometry sphere(const json& shape) const {
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
        // One vertex of four floats: the centre and then the radius. Embree owns the buffer; the
        // caller owns the returned geometry reference and releases it after attaching.
        auto* point = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                                  RTC_FORMAT_FLOAT4, 4 * sizeof(float), 1));
        const Vec3 centre = vectorOf(shape["center"]);
        point[0] = static_cast<float>(centre.x);
        point[1] = static_cast<float>(centre.y);
        point[2] = static_cast<float>(centre.z);
        point[3] = shape["radius"].get<float>();
        return geometry;
    }

    // A floor at y = 0, large enough to reach the horizon of the image.
    RTCGeometry floor() const {
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_QUAD);
        auto* corners = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                                    RTC_FORMAT_FLOAT3, 3 * sizeof(float), 4));
        const float size = 1e4f;
        // The corners run round the edge in order, since a crossed order would not give a flat
        // square. Which way they wind does not matter, because shade() turns the normal towards
        // the viewer.
        const float xz[4][2] = {{-size, -size}, {-size, size}, {size, size}, {size, -size}};
        for (int c = 0; c < 4; ++c) {
            corners[3 * c] = xz[c][0];
            corners[3 * c + 1] = 0.0f;
            corners[3 * c + 2] = xz[c][1];
        }
        auto* quad = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT4, 4 * sizeof(unsigned), 1));
        for (unsigned c = 0; c < 4; ++c) {
            quad[c] = c;
        }
        return geometry;
    }

    // Lambert's cosine times the light where the point sees the light.
    Vec3 shade(const RTCRayHit& hit) const {
        const Vec3 origin{hit.ray.org_x, hit.ray.org_y, hit.ray.org_z};
        const Vec3 direction{hit.ray.dir_x, hit.ray.dir_y, hit.ray.dir_z};
        // After a hit, tfar holds the distance along the ray, in world units because the eye
        // directions have unit length.
        const Vec3 point = origin + direction * static_cast<double>(hit.ray.tfar);
        // Embree's geometric normal is not normalised and may point either way; it is flipped to
        // face the incoming ray, or a visible surface could count as turned away from the light.
        Vec3 normal = normalize(Vec3{hit.hit.Ng_x, hit.hit.Ng_y, hit.hit.Ng_z});
        if (dot(normal, direction) > 0.0) {
            normal = -normal;
        }
        const Vec3 toLight = lightPosition - point;
        const double distance = length(toLight);
        // toLight is not a unit vector, hence the division: normal (0, 1, 0) and toLight (3, 4, 0)
        // give 4 / 5 = 0.8.
        const double cosine = dot(normal, toLight) / distance;
        // The cosine is tested first, so a point facing away from the light costs no shadow ray.
        if (cosine <= 0.0 || occluded(point, toLight * (1.0 / distance), distance)) {
            return {};
        }
        // There is no fall-off with distance and no division by pi: albedo 0.5, light 2 and cosine
        // 0.8 give 0.8.
        return product(albedo[hit.hit.geomID], lightColour) * cosine;
    }

    // The direction must have unit length, so that distance ends the ray at the light and objects
    // beyond it cast no shadow. The small start offset keeps the ray from hitting the surface it
    // leaves. Embree reports an occluder by setting tfar to minus infinity and otherwise leaves it
    // alone, hence the sign test.
    bool occluded(const Vec3& point, const Vec3& direction, double distance) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRay ray{};
        setRay(ray, point, direction, 1e-4f, static_cast<float>(distance));
        rtcOccluded1(scene, &context, &ray);
        return ray.tfar < 0.0f;
    }

    // Both kinds of query overwrite tfar, so a ray has to be set again before each trace. The full
    // mask excludes no geometry; fields not set here keep the caller's zeros.
    static void setRay(RTCRay& ray, const Vec3& origin, const Vec3& direction, float tMin, float tMax) {
        ray.org_x = static_cast<float>(origin.x);
        ray.org_y = static_cast<float>(origin.y);
        ray.org_z = static_cast<float>(origin.z);
        ray.dir_x = static_cast<float>(direction.x);
        ray.dir_y = static_cast<float>(direction.y);
        ray.dir_z = static_cast<float>(direction.z);
        ray.tnear = tMin;
        ray.tfar = tMax;
        ray.mask = 0xffffffffu;
        ray.flags = 0;
    }
};

void standInRender(benchmark::State& state) {
    bench::renderEveryIteration(state, standInScene(), 1);
}

void minimalEmbreeLoop(benchmark::State& state) {
    // Built once, before the timed loop, so parsing and the scene build are not measured.
    static const MinimalScene minimal;
    const Pinhole& camera = minimal.camera;
    // A count of zero or less in the scene file still gives one sample, which keeps the divisions
    // below valid.
    const int samplesPerPixel = std::max(minimal.samplesPerPixel, 1);
    std::vector<Vec3> pixels(static_cast<size_t>(camera.width) * static_cast<size_t>(camera.height));
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    size_t samples = 0;
    for (auto _ : state) {
        for (int y = 0; y < camera.height; ++y) {
            for (int x = 0; x < camera.width; ++x) {
                Vec3 sum;
                for (int s = 0; s < samplesPerPixel; ++s) {
                    RTCRayHit hit{};
                    // Samples are spread across the pixel's width at mid-height: with 4 samples,
                    // pixel 10 is crossed at x 10.125, 10.375, 10.625 and 10.875.
                    MinimalScene::setRay(hit.ray, camera.origin,
                                         camera.direction(x + (s + 0.5) / samplesPerPixel, y + 0.5), 0.0f,
                                         std::numeric_limits<float>::infinity());
                    // A miss leaves geomID untouched, and the zero from the initialiser is a real
                    // geometry's id, so the invalid id must be set before the trace.
                    hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                    rtcIntersect1(minimal.scene, &context, &hit);
                    if (hit.hit.geomID != RTC_INVALID_GEOMETRY_ID) {
                        sum = sum + minimal.shade(hit);
                    }
                }
                // Samples that miss add nothing but still count in the divisor, so the background
                // darkens edge pixels.
                pixels[static_cast<size_t>(y) * static_cast<size_t>(camera.width) + static_cast<size_t>(x)] =
                    sum * (1.0 / samplesPerPixel);
                samples += static_cast<size_t>(samplesPerPixel);
            }
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // samples has grown over all iterations, so it is already the total and is not multiplied by
    // the iteration count.
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

// Rates are taken from wall-clock time for both benchmarks, which keeps their items per second
// comparable.
BENCHMARK(standInRender)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(minimalEmbreeLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
