// The subsurface scatter cache on a sphere of 10,000 triangles lit by one
// shadowed point light through the stand-in renderer's own light sampling: the
// time to build the cache (scatter the surface and light every cell) and the
// cost of one lookup once it is built, each with one and with eight threads;
// and, for comparison, the cost of one light sample with its shadow ray. The
// CPU column is the whole process's.
#include "bench_setup.h"
#include "host.h"
#include "kelo/keloScatter.h"
#include "object_geometry.h"
#include "probe/scatter_probe.h"
#include "render_thread.h"
#include "scene_freeze.h"
#include "shader_library.h"
#include "standin_shaders.h"
#include "traced_scene.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace vorn;
using bench::addInstance;
using bench::meshOf;

constexpr int lookupsPerThread = 4096;

// The unit sphere (51 rings of 100 segments: 10,000 triangles), a material
// with its scatter block, a point light, and per thread a render context with
// a state that looks at the sphere from the camera's place.
struct ScatterScene {
    std::unique_ptr<host::ShaderLibrary> shaders = bench::openLibrary(VORN_LIBRARY_PATH, "scatter_bench");
    std::unique_ptr<host::ShaderLibrary> standIns = bench::openLibrary(VORN_STANDINS_PATH, "scatter_bench");
    host::TracedScene traced;
    miTag material = 0;
    miTag light = 0;
    std::vector<miState> states;
    std::deque<host::RenderThread> renderThreads;
    std::vector<miVector> positions; // on the sphere, in random order

    decltype(&compute_scatter) computeScatter =
        reinterpret_cast<decltype(&compute_scatter)>(shaders->symbol("compute_scatter"));
    decltype(&destroy_scatter) destroyScatter =
        reinterpret_cast<decltype(&destroy_scatter)>(shaders->symbol("destroy_scatter"));

    ScatterScene() {
        host::Host& host = host::Host::instance();
        host.reset();
        host.setLibrary(shaders.get());
        host.lifeCycle().addLibrary(standIns.get());
        host::Database& database = host.database();
        const miTag object = database.create(miDB_OBJECT, sizeof(miObject));
        const host::TriangleBox sphere = host::tessellatedSphere({{0, 0, 0}, 1.0}, 51, 100);
        host::setObjectGeometry(database, object, {sphere});
        const miTag instance = addInstance(database, object);
        // The sphere casts the light samples' shadows.
        traced.addMesh(meshOf(sphere), {instance, object, 0, 0, std::nullopt},
                       {true, true, true, true, true});
        host.scene().boxMin = {-1.0f, -1.0f, -1.0f};
        host.scene().boxMax = {1.0f, 1.0f, 1.0f};

        miState setup = *host.serviceState();
        ScatterBlock block;
        block.scatterRadius = 0.05f;
        block.scatterDensity = 8;
        material = host.lifeCycle().create("keloTraversal", &block, sizeof block, &setup);
        const ForeignPointLightParameters lightParameters{{1, 1, 1, 1}, 1.0f, miTRUE, 0};
        const miTag lightShader =
            host.lifeCycle().create("foreignPointLight", &lightParameters, sizeof lightParameters, &setup);
        const miTag lightItem = database.create(miDB_LIGHT, sizeof(miLight));
        static_cast<miLight*>(database.data(lightItem))->shader = lightShader;
        static_cast<miLight*>(database.data(lightItem))->origin = {3.0f, 3.0f, 3.0f};
        light = addInstance(database, lightItem);
        traced.addLight(light);
        traced.build();

        for (miUint t = 0; t < 8; ++t) {
            miRenderContext* context = host.createRenderContext();
            renderThreads.emplace_back(traced, *context, t);
            miState state{};
            state.version = 2;
            state.options = &host.scene().options();
            state.globalLock = host.globalLock();
            state.renderContext = context;
            state.child = context->childBuffer(1);
            state.threadNumber = t;
            state.shader = &host.shaders().find(material)->function;
            state.instance = instance;
            state.org = {0.0f, 0.0f, 5.0f};
            state.normal = state.normalGeom = {0.0f, 0.0f, 1.0f};
            states.push_back(state);
        }
        std::mt19937 random(7);
        std::normal_distribution<float> gauss;
        for (int k = 0; k < 8 * lookupsPerThread; ++k) {
            const miVector d{gauss(random), gauss(random), gauss(random)};
            const float size = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            positions.push_back({d.x / size, d.y / size, d.z / size});
        }
    }

    ScatterBlock& block() { return *static_cast<ScatterBlock*>(states[0].shader->parameters); }

    miColor lookup(miState& state, const miVector& p, ScatterCache** list) {
        const ScatterBlock& b = block();
        state.point = p;
        miColor result;
        computeScatter(&result, &b.scatterColor, &b.scatterRadius, &b.scatterDensity, &b.scatterFalloff,
                       &b.scatterLimit, &b.scatterBuckets, &b.diffuse, &b.color, &b.translucence,
                       &b.translucenceFocus, &b.translucenceDepth, &b.normalInput, &b.indirectInput,
                       &b.indirectTint, &state, list);
        return result;
    }

    // Every position looked up once, shared out over the threads, with the
    // scene frozen as while rendering.
    void lookUpAll(int threadCount, ScatterCache** list) {
        const host::SceneFreeze frozen(host::Host::instance());
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([this, t, threadCount, list] {
                for (size_t k = static_cast<size_t>(t); k < positions.size();
                     k += static_cast<size_t>(threadCount)) {
                    benchmark::DoNotOptimize(lookup(states[static_cast<size_t>(t)], positions[k], list));
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
};

ScatterScene& scene() {
    static ScatterScene instance;
    return instance;
}

void buildScatterCache(benchmark::State& state) {
    ScatterScene& s = scene();
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ScatterCache* list = nullptr;
        s.lookUpAll(threads, &list);
        state.PauseTiming();
        s.destroyScatter(&s.states[0], &list);
        state.ResumeTiming();
    }
}

void lookUpScatterCache(benchmark::State& state) {
    ScatterScene& s = scene();
    const int threads = static_cast<int>(state.range(0));
    ScatterCache* list = nullptr;
    s.lookUpAll(8, &list); // built and lit
    for (auto _ : state) {
        s.lookUpAll(threads, &list);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(s.positions.size()));
    s.destroyScatter(&s.states[0], &list);
}

void sampleOneLight(benchmark::State& state) {
    ScatterScene& s = scene();
    miState& shading = s.states[0];
    shading.point = {0.0f, 0.0f, 1.01f}; // just above the sphere's faces, facing the light
    int64_t samples = 0;
    for (auto _ : state) {
        miColor color;
        miVector direction;
        miScalar dotNL;
        miInteger count = 0;
        while (mi_sample_light(&color, &direction, &dotNL, &shading, s.light, &count)) {
            benchmark::DoNotOptimize(color);
            ++samples;
        }
    }
    state.SetItemsProcessed(samples);
}

BENCHMARK(buildScatterCache)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(lookUpScatterCache)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(sampleOneLight)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
