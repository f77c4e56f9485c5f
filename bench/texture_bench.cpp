// Texture lookups through the host, as a shader's mi_lookup_color_texture
// makes them: the demo's grid texture (a display-encoded PNG) at scattered
// coordinates with a small footprint, from one and from eight threads at
// once, on a frozen database as during a render. The items are the lookups.
#include "host.h"
#include "texture_images.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace vorn;

constexpr int lookupsPerIteration = 4096;

// The texture item, made once; the database stays frozen for the lookups.
miTag gridTexture() {
    static const miTag texture = [] {
        host::Database& database = host::Host::instance().database();
        const miTag made = host::createTextureImage(database, VORN_TEXTURE_FILE, true);
        if (made == 0) {
            std::fprintf(stderr, "texture_bench: cannot make a texture of %s\n", VORN_TEXTURE_FILE);
            std::exit(1);
        }
        database.setFrozen(true);
        return made;
    }();
    return texture;
}

// The k-th point of a low-discrepancy walk over [0, 1): k times an irrational step, its fraction.
float walk(unsigned k, double step) {
    const double position = k * step;
    return static_cast<float>(position - std::floor(position));
}

void lookUpTexture(benchmark::State& state) {
    const miTag texture = gridTexture();
    const host::Database& database = host::Host::instance().database();
    const host::TextureFootprint footprint{0.002, 0.002};
    float sum = 0.0f;
    unsigned step = static_cast<unsigned>(state.thread_index()) * 7919u;
    for (auto _ : state) {
        for (int k = 0; k < lookupsPerIteration; ++k, ++step) {
            const miVector coord{walk(step, 0.6180339887), walk(step, 0.7548776662), 0};
            miColor colour{};
            if (!host::lookUpTextureImage(database, texture, coord, footprint, colour)) {
                state.SkipWithError("a lookup failed");
                return;
            }
            sum += colour.r;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * lookupsPerIteration);
}

BENCHMARK(lookUpTexture)->Threads(1)->Threads(8)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
