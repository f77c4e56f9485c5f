// Renders a demo scene with one, eight and fifteen render threads; the items
// processed are the eye samples, so the report gives samples per second. The
// CPU column is the whole process's: the threads' overhead shows in it however
// loaded the machine is. Built for the volumes scene too, where the counter
// "volumeSamples" gives the marched volume samples per second (two per step a
// fog material answers), and for the hair scene, whose samples are strands
// shaded by fur and hair.
#include "loaded_scene.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vorn;

// The libraries and the scene, loaded once for every benchmark.
const bench::LoadedScene& demoScene() {
    static const bench::LoadedScene scene(VORN_DEMO_SCENE, "render_bench");
    return scene;
}

void renderDemoScene(benchmark::State& state) {
    const bench::LoadedScene& demo = demoScene();
    using StepCount = unsigned long long (*)();
    const auto steps = reinterpret_cast<StepCount>(demo.standIns->symbol("foreignFogSteps"));
    const unsigned long long stepsBefore = steps != nullptr ? steps() : 0;
    bench::renderEveryIteration(state, demo, static_cast<int>(state.range(0)));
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
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
