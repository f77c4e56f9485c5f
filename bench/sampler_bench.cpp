// The host's quasi-random numbers: one 2-D sample (as light sampling and the
// occlusion rays draw them) and one sample of every dimension, deep into a
// stretch of the sequence as a late eye sample reaches it.
#include "quasi_random_sampler.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vorn::host;

void drawSamples(benchmark::State& bench, miUint dimension) {
    miState state{};
    state.sampleNumber = 250000;
    double samples[maxSampleDimension];
    miInteger counter = 0;
    for (auto _ : bench) {
        quasiRandomSample(samples, &counter, &state, dimension, nullptr);
        benchmark::DoNotOptimize(samples);
        counter &= 1023;
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
}

void twoDimensionalSample(benchmark::State& bench) {
    drawSamples(bench, 2);
}

void sampleOfEveryDimension(benchmark::State& bench) {
    drawSamples(bench, maxSampleDimension);
}

BENCHMARK(twoDimensionalSample)->Unit(benchmark::kNanosecond);
BENCHMARK(sampleOfEveryDimension)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
