// Primary rays on a sphere of 100,000 triangles on one thread: the host's
// intersection (the nearest hit with its shading data) against the same rays
// traced by a direct Embree call on the same triangles.
#include "bench_setup.h"
#include "traced_scene.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <vector>

namespace {

using namespace vorn;

// 256 by 256 gives 65,536 rays per iteration.
constexpr int raysPerSide = 256;

// A grid of rays from in front of the sphere, a few of them passing it by.
std::vector<geometry::Ray> primaryRays() {
    std::vector<geometry::Ray> rays;
    for (int y = 0; y < raysPerSide; ++y) {
        for (int x = 0; x < raysPerSide; ++x) {
            // Aims at cell centres on the plane z = 0, from about -1.195 to 1.195 on both axes: x
            // = 0 gives 2.4 * 0.5 / 256 - 1.2. Seen from z = 3, the unit sphere's outline on that
            // plane has a radius of about 1.06, so targets farther out than that miss it.
            const geometry::Vec3 target{2.4 * (x + 0.5) / raysPerSide - 1.2,
                                        2.4 * (y + 0.5) / raysPerSide - 1.2, 0.0};
            geometry::Ray ray;
            ray.origin = {0.0, 0.0, 3.0};
            // Unit length makes hit distances world distances in both tracers.
            ray.direction = geometry::normalize(target - ray.origin);
            rays.push_back(ray);
        }
    }
    return rays;
}

// The unit sphere (251 rings of 200 segments: 100,000 triangles), in the
// host's scene and in an Embree scene of its own.
struct SphereScene {
    geometry::Mesh mesh = bench::meshOf(host::tessellatedSphere({{0, 0, 0}, 1.0}, 251, 200));
    host::TracedScene traced;
    std::vector<geometry::Ray> rays = primaryRays();
    // Must stay declared before embree, whose initialiser uses the device.
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene embree = rtcNewScene(device);

    SphereScene() {
        // The host's scene is built from the same mesh that fills the Embree buffers below, so
        // both benchmarks trace identical triangles.
        traced.addMesh(mesh, {}, {true, true, true, true, true});
        traced.build();
        RTCGeometry triangles = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // Embree allocates and owns this buffer; the loop below advances the pointer through it,
        // three floats a vertex, narrowing the mesh's coordinates to float.
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(triangles, RTC_BUFFER_TYPE_VERTEX, 0,
                                                                     RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                                     mesh.positions.size()));
        for (const geometry::Vec3& p : mesh.positions) {
            *vertices++ = static_cast<float>(p.x);
            *vertices++ = static_cast<float>(p.y);
            *vertices++ = static_cast<float>(p.z);
        }
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(triangles, RTC_BUFFER_TYPE_INDEX, 0,
                                                                       RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                                       mesh.triangles.size()));
        for (const geometry::Triangle& t : mesh.triangles) {
            *indices++ = t.v[0];
            *indices++ = t.v[1];
            *indices++ = t.v[2];
        }
        rtcCommitGeometry(triangles);
        // The attach gives the scene its own reference, so the local one can be released. The
        // scene is committed last, since rays may be traced only against a committed scene.
        rtcAttachGeometry(embree, triangles);
        rtcReleaseGeometry(triangles);
        rtcCommitScene(embree);
    }
    ~SphereScene() {
        rtcReleaseScene(embree);
        rtcReleaseDevice(device);
    }
    // A copy would release the same device and scene twice.
    SphereScene(const SphereScene&) = delete;
    SphereScene& operator=(const SphereScene&) = delete;
};

// Both benchmarks share this instance. It is built on the first call, which each makes before its
// timed loop, so tessellation and scene builds are not measured.
SphereScene& scene() {
    static SphereScene instance;
    return instance;
}

void hostIntersection(benchmark::State& state) {
    SphereScene& s = scene();
    for (auto _ : state) {
        for (const geometry::Ray& ray : s.rays) {
            // A fresh hit for each ray keeps one result from carrying over into the next.
            geometry::Hit hit;
            // Marking both the return value and the hit as used stops the compiler from dropping
            // work whose result nobody reads.
            benchmark::DoNotOptimize(s.traced.intersect(ray, host::RayClass::eye, hit));
            benchmark::DoNotOptimize(hit);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.rays.size()));
}

void directEmbreeIntersection(benchmark::State& state) {
    SphereScene& s = scene();
    for (auto _ : state) {
        for (const geometry::Ray& ray : s.rays) {
            // The context is set up anew for each ray, so its cost is part of the measured time.
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            RTCRayHit rayHit{};
            // The values follow RTCRay's field order: origin, tnear, direction, time, tfar, mask,
            // id, flags. tnear sits between origin and direction, and a swapped pair of floats
            // would still compile.
            rayHit.ray = {static_cast<float>(ray.origin.x),
                          static_cast<float>(ray.origin.y),
                          static_cast<float>(ray.origin.z),
                          static_cast<float>(ray.tMin),
                          static_cast<float>(ray.direction.x),
                          static_cast<float>(ray.direction.y),
                          static_cast<float>(ray.direction.z),
                          0.0f,
                          static_cast<float>(ray.tMax),
                          0xffffffffu,
                          0,
                          0};
            // Embree writes geomID only on a hit, so without this a miss would look like a hit on
            // geometry 0.
            rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(s.embree, &context, &rayHit);
            benchmark::DoNotOptimize(rayHit);
        }
    }
    // Items are rays, counted as in hostIntersection: 10 iterations make 655,360, so the two rates
    // compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.rays.size()));
}

BENCHMARK(hostIntersection)->Unit(benchmark::kMillisecond);
BENCHMARK(directEmbreeIntersection)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
