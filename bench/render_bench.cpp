// Renders a demo scene with one, eight and fifteen render threads; the items
// processed are the eye samples, so the report gives samples per second. Built
// for the volumes scene too, where the counter "volumeSamples" gives the
// marched volume samples per second (two per step a fog material answers),
// and for the hair scene, whose samples are strands shaded by fur and hair.
#include "render_loop.h"
#include "scene_loader.h"
#include "shader_library.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace vorn;

// The libraries and the scene, loaded once for every benchmark.
struct DemoScene {
    std::unique_ptr<host::ShaderLibrary> shaders;
    std::unique_ptr<host::ShaderLibrary> standIns;
    scene::ExportedScene exported;

    DemoScene() {
        std::string error;
        shaders = host::ShaderLibrary::open(VORN_LIBRARY_PATH, error);
        standIns = shaders ? host::ShaderLibrary::open(VORN_STANDINS_PATH, error) : nullptr;
        host::Host& host = host::Host::instance();
        if (standIns) {
            host.setLibrary(shaders.get());
            host.lifeCycle().addLibrary(standIns.get());
        }
        if (!standIns || !scene::loadScene(VORN_DEMO_SCENE, {}, host, exported, error)) {
            std::fprintf(stderr, "render_bench: %s\n", error.c_str());
            std::exit(1);
        }
    }
};

DemoScene& demoScene() {
    static DemoScene scene;
    return scene;
}

void renderDemoScene(benchmark::State& state) {
    const DemoScene& demo = demoScene();
    host::RenderSettings settings = demo.exported.settings;
    settings.threads = static_cast<int>(state.range(0));
    using StepCount = unsigned long long (*)();
    const auto steps = reinterpret_cast<StepCount>(demo.standIns->symbol("foreignFogSteps"));
    const unsigned long long stepsBefore = steps != nullptr ? steps() : 0;
    size_t samples = 0;
    for (auto _ : state) {
        const host::RenderedImage image = host::render(*demo.exported.traced, settings);
        samples += image.samples;
        benchmark::DoNotOptimize(image.buffers.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    if (steps != nullptr) {
        state.counters["volumeSamples"] =
            benchmark::Counter(2.0 * static_cast<double>(steps() - stepsBefore), benchmark::Counter::kIsRate);
    }
}

BENCHMARK(renderDemoScene)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
