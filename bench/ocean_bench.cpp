// Wave-model evaluations per second of keloVornOceanShader: displacement calls
// (one evaluation each, with foam) and eye-ray samples without lights or frame
// buffers (three evaluations each: the height and the two of the normal), on
// a sea of five bands of regular and turbulent waves with peaking and foam.
#include "bench_setup.h"
#include "host.h"
#include "shader_library.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace {

using namespace vorn;

// A ramp of one linear entry.
nlohmann::json constantRamp(miScalar value) {
    return nlohmann::json::array({{{"position", 0.0}, {"value", value}, {"interpolation", 1}}});
}

nlohmann::json seaValues() {
    return {{"writeOperation", 1},
            {"writeFactor", 1.0},
            {"matteOpacityMode", 1},
            {"matteOpacity", 1.0},
            {"refractiveIndex", 1.33},
            {"diffuse", 0.6},
            {"color", {0.03, 0.18, 0.22, 1.0}},
            {"time", 1.5},
            {"scale", 1.0},
            {"windDirection", {0.6, -1.0, 0.0}},
            {"driftSpeed", 0.2},
            {"directionSpread", 0.35},
            {"bandCount", 5.0},
            {"minWavelength", 0.15},
            {"maxWavelength", 3.5},
            {"heightRamp", constantRamp(0.8f)},
            {"turbulenceRamp", constantRamp(0.6f)},
            {"peakingRamp", constantRamp(0.4f)},
            {"foamEmission", 0.3},
            {"foamThreshold", 0.28},
            {"normalBlur", 0.05},
            {"waveSpeed", 1.0},
            {"footprintFilter", 1.0}};
}

struct Sea {
    std::unique_ptr<host::ShaderLibrary> shaders = bench::openLibrary(VORN_LIBRARY_PATH, "ocean_bench");
    miTag ocean = 0;
    std::vector<unsigned char> result; // the shader's result record
    miState state{};

    Sea() {
        host::Host& host = host::Host::instance();
        host.reset();
        host.setLibrary(shaders.get());
        miState setup = *host.serviceState();
        const bench::DeclaredInstance sea =
            bench::createDeclared("keloVornOceanShader", seaValues(), setup, "ocean_bench");
        ocean = sea.tag;
        result.resize(sea.resultSize);
        host::Database& database = host.database();
        state = setup;
        state.renderContext = host.createRenderContext();
        state.child = state.renderContext->childBuffer(1);
        state.camera = static_cast<miCamera*>(database.data(database.create(miDB_CAMERA, sizeof(miCamera))));
        state.cameraInstance = bench::addInstance(database, database.create(miDB_CAMERA, sizeof(miCamera)));
        state.dir = {0.0f, -0.6f, -0.8f};
        state.normal = state.normalGeom = {0.0f, 1.0f, 0.0f};
        state.dot_nd = -0.6f;
        state.iorIn = state.ior = 1.0f;
    }

    // Calls the shader at points spread over the sea.
    void run(benchmark::State& bench, miInteger rayType, int evaluationsPerCall) {
        host::Host& host = host::Host::instance();
        float x = 0.0f;
        for (auto _ : bench) {
            state.type = rayType;
            state.point = {x, 0.0f, 0.37f * x};
            x = x > 50.0f ? 0.0f : x + 0.013f;
            benchmark::DoNotOptimize(host.lifeCycle().call(ocean, result.data(), &state));
            benchmark::DoNotOptimize(result.data());
        }
        bench.SetItemsProcessed(bench.iterations() * evaluationsPerCall);
    }
};

Sea& sea() {
    static Sea instance;
    return instance;
}

void displacementCalls(benchmark::State& bench) {
    sea().run(bench, miRAY_DISPLACE, 1);
}

void eyeRaySamples(benchmark::State& bench) {
    sea().run(bench, miRAY_EYE, 3);
}

} // namespace

BENCHMARK(displacementCalls)->Unit(benchmark::kNanosecond);
BENCHMARK(eyeRaySamples)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
