// Wave-model evaluations per second of keloVornOceanShader: displacement calls
// (one evaluation each, with foam) and eye-ray samples without lights or frame
// buffers (three evaluations each: the height and the two of the normal), on
// a sea of five bands of regular and turbulent waves with peaking and foam.
#include "bench_setup.h"
#include "host.h"
#include "shader_library.h"
#include "shaders/keloOceanParameters.h"
#include "shading/keloCompositing.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vorn;

ParameterArray<RampFloatEntry> constantRamp(miScalar value) {
    return {0, 1, {{0.0f, value, RAMP_LINEAR}}};
}

OceanShaderParameters seaBlock() {
    OceanShaderParameters b{};
    b.writeOperation = 1;
    b.writeFactor = 1.0f;
    b.matteOpacityMode = 1;
    b.matteOpacity = 1.0f;
    b.refractiveIndex = 1.33f;
    b.diffuse = 0.6f;
    b.color = {0.03f, 0.18f, 0.22f, 1.0f};
    b.time = 1.5f;
    b.scale = 1.0f;
    b.windDirection = {0.6f, -1.0f, 0.0f};
    b.driftSpeed = 0.2f;
    b.directionSpread = 0.35f;
    b.bandCount = 5.0f;
    b.minWavelength = 0.15f;
    b.maxWavelength = 3.5f;
    b.heightRamp = constantRamp(0.8f);
    b.turbulenceRamp = constantRamp(0.6f);
    b.peakingRamp = constantRamp(0.4f);
    b.foamEmission = 0.3f;
    b.foamThreshold = 0.28f;
    b.normalBlur = 0.05f;
    b.waveSpeed = 1.0f;
    b.footprintFilter = 1.0f;
    return b;
}

struct Sea {
    std::unique_ptr<host::ShaderLibrary> shaders = bench::openLibrary(VORN_LIBRARY_PATH, "ocean_bench");
    miTag ocean = 0;
    miState state{};

    Sea() {
        host::Host& host = host::Host::instance();
        host.reset();
        host.setLibrary(shaders.get());
        miState setup = *host.serviceState();
        const OceanShaderParameters block = seaBlock();
        ocean = host.lifeCycle().create("keloVornOceanShader", &block, sizeof block, &setup);
        host.shaders().find(ocean)->function.resultSize = sizeof(OceanShaderReturnType);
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
        OceanShaderReturnType result{};
        float x = 0.0f;
        for (auto _ : bench) {
            state.type = rayType;
            state.point = {x, 0.0f, 0.37f * x};
            x = x > 50.0f ? 0.0f : x + 0.013f;
            benchmark::DoNotOptimize(host.lifeCycle().call(ocean, &result, &state));
            benchmark::DoNotOptimize(result.waveHeight);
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
