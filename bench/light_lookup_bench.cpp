// Finding a light instance of the scene by its tag, as every light sample and
// shadow ray does, in scenes of 1k, 10k and 100k lights: the cost per lookup
// must stay flat as the lights grow.
#include "host.h"
#include "traced_scene.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace vorn;

std::vector<miTag> addLights(host::Database& database, host::TracedScene& scene, int count) {
    std::vector<miTag> instances;
    for (int k = 0; k < count; ++k) {
        const miTag item = database.create(miDB_LIGHT, sizeof(miLight));
        const miTag instance = database.create(miDB_INSTANCE, sizeof(miInstance));
        static_cast<miInstance*>(database.data(instance))->item = item;
        scene.addLight(instance);
        instances.push_back(instance);
    }
    return instances;
}

void lookUpLight(benchmark::State& state) {
    host::Host& host = host::Host::instance();
    host.reset();
    host::TracedScene scene;
    const std::vector<miTag> lights = addLights(host.database(), scene, static_cast<int>(state.range(0)));
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, lights.size() - 1);
    std::vector<miTag> order(4096);
    for (miTag& tag : order) {
        tag = lights[pick(random)];
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.light(order[next]));
        next = (next + 1) % order.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(lookUpLight)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
