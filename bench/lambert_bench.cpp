// The per-sample cost of keloVornLambert, keloVornPhong and keloVornBlinn lit
// by one light: (a) without frame buffers, (b) with one frame-buffer record of
// every material PassType, and (c) a bare Lambert written here that shades the
// same point with the same light through the same renderer calls. The light is a foreign point light
// without shadows, sampled by the stand-in renderer itself; the point lies
// on a primitive, as every hit does, so the material also samples its back side.
#include "bench_setup.h"
#include "frame_buffer_data_builder.h"
#include "host.h"
#include "render_thread.h"
#include "shader_library.h"
#include "standin_shaders.h"
#include "traced_scene.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorn;
using bench::addInstance;

// The Lambert's look, which the bare Lambert computes with too.
struct LambertLook {
    miColor color{0.8f, 0.5f, 0.3f, 1.0f};
    miScalar diffuse = 0.8f;
    miColor ambientColor{0.05f, 0.05f, 0.05f, 1.0f};
};

nlohmann::json colorValue(const miColor& c) {
    return {c.r, c.g, c.b, c.a};
}

nlohmann::json lambertValues() {
    const LambertLook look;
    return {{"writeOperation", 1},
            {"writeFactor", 1.0},
            {"color", colorValue(look.color)},
            {"matteOpacityMode", 1},
            {"matteOpacity", 1.0},
            {"refractiveIndex", 1.0},
            {"diffuse", look.diffuse},
            {"ambientColor", colorValue(look.ambientColor)}};
}

// The Lambert's values with a highlight and no reflection.
nlohmann::json specularValues() {
    nlohmann::json values = lambertValues();
    values["specularColor"] = {0.6, 0.6, 0.6, 1.0};
    values["reflectedSpecularFactor"] = 1.0;
    return values;
}

nlohmann::json phongValues() {
    nlohmann::json values = specularValues();
    values["cosinePower"] = 20.0;
    return values;
}

nlohmann::json blinnValues() {
    nlohmann::json values = specularValues();
    values["eccentricity"] = 0.3;
    values["specularRollOff"] = 0.7;
    return values;
}

// A render thread of the scene with a state on a primitive, looking at it.
struct ShadingPoint {
    ShadingPoint(host::Host& host, const host::TracedScene& traced, miCamera* camera, miTag instance,
                 miUint thread)
        : context(host.createRenderContext()), renderThread(traced, *context, thread) {
        state.version = 2;
        state.camera = camera;
        state.options = &host.scene().options();
        state.globalLock = host.globalLock();
        state.renderContext = context;
        state.child = context->childBuffer(1);
        state.threadNumber = thread;
        state.type = miRAY_EYE;
        state.instance = instance;
        state.primitive = &primitiveRecord;
        state.org = {0.0f, 0.0f, 5.0f};
        state.dir = {0.0f, 0.0f, -1.0f};
        state.point = {0.0f, 0.0f, 1.0f};
        state.normal = state.normalGeom = {0.0f, 0.0f, 1.0f};
        state.dot_nd = -1.0f;
        state.iorIn = state.ior = 1.0f;
    }

    miRenderContext* context;
    host::RenderThread renderThread;
    int primitiveRecord = 0;
    miState state{};
};

// The libraries, a light, a Lambert, a Phong and a Blinn instance, and two
// shading points: one in a render state without frame buffers, one with a
// record of every PassType.
struct LambertScene {
    std::unique_ptr<host::ShaderLibrary> shaders = bench::openLibrary(VORN_LIBRARY_PATH, "lambert_bench");
    std::unique_ptr<host::ShaderLibrary> standIns = bench::openLibrary(VORN_STANDINS_PATH, "lambert_bench");
    host::TracedScene traced;
    miTag lambert = 0;
    miTag phong = 0;
    miTag blinn = 0;
    size_t resultSize = 0; // of the materials' result record
    std::deque<ShadingPoint> points;

    LambertScene() {
        host::Host& host = host::Host::instance();
        host.reset();
        host.setLibrary(shaders.get());
        host.lifeCycle().addLibrary(standIns.get());
        host::Database& database = host.database();
        miState setup = *host.serviceState();
        const ForeignPointLightParameters lightParameters{{1, 1, 1, 1}, 1.0f, miFALSE, 0};
        const miTag lightShader =
            host.lifeCycle().create("foreignPointLight", &lightParameters, sizeof lightParameters, &setup);
        const miTag lightItem = database.create(miDB_LIGHT, sizeof(miLight));
        static_cast<miLight*>(database.data(lightItem))->shader = lightShader;
        static_cast<miLight*>(database.data(lightItem))->origin = {3.0f, 3.0f, 3.0f};
        traced.addLight(addInstance(database, lightItem));
        traced.build();

        lambert = material("keloVornLambert", lambertValues(), setup);
        phong = material("keloVornPhong", phongValues(), setup);
        blinn = material("keloVornBlinn", blinnValues(), setup);
        const miTag object = addInstance(database, database.create(miDB_OBJECT, sizeof(miObject)));
        points.emplace_back(host, traced, camera(database, false), object, 0);
        points.emplace_back(host, traced, camera(database, true), object, 1);
        for (ShadingPoint& point : points) {
            point.state.shader = &host.shaders().find(lambert)->function;
            beginSample(host, point.state);
        }
    }

    miTag material(const char* name, const nlohmann::json& values, miState& setup) {
        const bench::DeclaredInstance instance = bench::createDeclared(name, values, setup, "lambert_bench");
        resultSize = instance.resultSize;
        return instance.tag;
    }

    // A camera, with a frame buffer of every material PassType or none.
    static miCamera* camera(host::Database& database, bool everyPass) {
        const miTag tag = database.create(miDB_CAMERA, sizeof(miCamera));
        auto* camera = static_cast<miCamera*>(database.data(tag));
        camera->frameBufferSet = host::Host::instance().frameBuffers().create();
        if (everyPass) {
            test::FrameBufferDataBuilder data;
            for (int type = 0; type < PASS_TYPE_COUNT; ++type) {
                const std::string name = "pass" + std::to_string(type);
                host::Host::instance().frameBuffers().add(camera->frameBufferSet, name.c_str());
                data.add(type, database.createString(name.c_str()));
            }
            const std::vector<unsigned char> block = data.bytes();
            camera->userData = database.createUserData(block.data(), block.size(), 0);
        }
        return camera;
    }

    // The frame-buffer state shader begins the render state and its first sample.
    static void beginSample(host::Host& host, miState& state) {
        const miTag stateShader =
            host.lifeCycle().create("keloFrameBufferState", nullptr, 0, &state, miCT_STATE);
        host.lifeCycle().callStateShader(stateShader, &state, miSHADERSTATE_STATE_INIT);
        host.lifeCycle().callStateShader(stateShader, &state, miSHADERSTATE_SAMPLE_INIT);
    }

    miState& withoutFrameBuffers() { return points[0].state; }
    miState& withEveryPass() { return points[1].state; }
};

LambertScene& scene() {
    static LambertScene instance;
    return instance;
}

// What a Lambert material needs at the least: every light's samples weighted
// by N.L and averaged, times the diffuse colour and weight, plus the ambient term.
miColor bareLambert(miState* state, const LambertLook& p) {
    miInteger lightCount = 0;
    miTag* lights = nullptr;
    mi_instance_lightlist(&lightCount, &lights, state);
    miColor lit{0.0f, 0.0f, 0.0f, 0.0f};
    for (miInteger i = 0; i < lightCount; ++i) {
        miColor sum{0.0f, 0.0f, 0.0f, 0.0f};
        miColor color;
        miVector direction;
        miScalar dotNL = 0.0f;
        miInteger samples = 0;
        while (mi_sample_light(&color, &direction, &dotNL, state, lights[i], &samples)) {
            if (dotNL > 0.0f) {
                sum = {sum.r + color.r * dotNL, sum.g + color.g * dotNL, sum.b + color.b * dotNL, 0.0f};
            }
        }
        const miScalar w = samples > 1 ? 1.0f / static_cast<miScalar>(samples) : 1.0f;
        lit = {lit.r + sum.r * w, lit.g + sum.g * w, lit.b + sum.b * w, 0.0f};
    }
    const miScalar kd = p.diffuse;
    return {p.color.r * (kd * lit.r + p.ambientColor.r), p.color.g * (kd * lit.g + p.ambientColor.g),
            p.color.b * (kd * lit.b + p.ambientColor.b), 1.0f};
}

// The material's export run on the state, as the shading engine calls it.
void shadeMaterial(benchmark::State& bench, miState& state, miTag material) {
    host::ShaderInstance* instance = host::Host::instance().shaders().find(material);
    const auto shader = reinterpret_cast<miShaderFunction*>(instance->exports->shader);
    state.shader = &instance->function;
    std::vector<unsigned char> result(scene().resultSize);
    for (auto _ : bench) {
        shader(result.data(), &state, instance->function.parameters, nullptr);
        benchmark::DoNotOptimize(result.data());
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
}

void lambertWithoutFrameBuffers(benchmark::State& bench) {
    shadeMaterial(bench, scene().withoutFrameBuffers(), scene().lambert);
}

void lambertWithEveryPassType(benchmark::State& bench) {
    shadeMaterial(bench, scene().withEveryPass(), scene().lambert);
}

void phongWithoutFrameBuffers(benchmark::State& bench) {
    shadeMaterial(bench, scene().withoutFrameBuffers(), scene().phong);
}

void phongWithEveryPassType(benchmark::State& bench) {
    shadeMaterial(bench, scene().withEveryPass(), scene().phong);
}

void blinnWithoutFrameBuffers(benchmark::State& bench) {
    shadeMaterial(bench, scene().withoutFrameBuffers(), scene().blinn);
}

void blinnWithEveryPassType(benchmark::State& bench) {
    shadeMaterial(bench, scene().withEveryPass(), scene().blinn);
}

void bareLambertForTheSameRays(benchmark::State& bench) {
    const LambertLook look;
    miState& state = scene().withoutFrameBuffers();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(bareLambert(&state, look));
    }
    bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
}

BENCHMARK(lambertWithoutFrameBuffers)->Unit(benchmark::kNanosecond);
BENCHMARK(lambertWithEveryPassType)->Unit(benchmark::kNanosecond);
BENCHMARK(phongWithoutFrameBuffers)->Unit(benchmark::kNanosecond);
BENCHMARK(phongWithEveryPassType)->Unit(benchmark::kNanosecond);
BENCHMARK(blinnWithoutFrameBuffers)->Unit(benchmark::kNanosecond);
BENCHMARK(blinnWithEveryPassType)->Unit(benchmark::kNanosecond);
BENCHMARK(bareLambertForTheSameRays)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
