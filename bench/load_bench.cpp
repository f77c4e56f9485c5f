// Loading a scene of one mesh file of n triangles (a grid with normals and
// texture coordinates): the time of a load and the memory the loaded scene
// holds per triangle, at sizes 100 apart so that the growth of the time shows.
#include "host.h"
#include "scene_loader.h"
#include "shader_library.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace vorn;

// A side x side grid of quads, each two triangles: about 2 side^2 triangles.
void writeMeshFile(const std::string& path, int side) {
    std::ofstream out(path);
    // Writes one value per grid vertex, row by row, so vertex (i, k) gets index k * (side + 1) +
    // i, which the triangles below rely on. Each list ends with a comma, so another key has to
    // follow it.
    const auto vertexList = [&](const char* key, auto value) {
        out << "\"" << key << "\": [";
        for (int k = 0; k <= side; ++k) {
            for (int i = 0; i <= side; ++i) {
                out << (k + i == 0 ? "" : ",") << value(i, k);
            }
        }
        out << "],\n";
    };
    const double step = 1.0 / side;
    out << "{";
    vertexList("positions", [&](int i, int k) {
        return "[" + std::to_string(i * step) + ",0," + std::to_string(k * step) + "]";
    });
    vertexList("normals", [](int, int) { return std::string("[0,1,0]"); });
    vertexList("uvs", [&](int i, int k) {
        return "[" + std::to_string(i * step) + "," + std::to_string(k * step) + "]";
    });
    out << "\"triangles\": [";
    for (int k = 0; k < side; ++k) {
        for (int i = 0; i < side; ++i) {
            // a is the quad's corner in row k and b the one below it in row k + 1. With side 100,
            // k = 1 and i = 2, a is 103 and b is 204, giving [103,204,104] and [104,204,205]; this
            // winding faces +y, as the normals do.
            const int a = k * (side + 1) + i;
            const int b = a + side + 1;
            out << (k + i == 0 ? "" : ",") << "[" << a << "," << b << "," << a + 1 << "],[" << a + 1 << ","
                << b << "," << b + 1 << "]";
        }
    }
    out << "]}\n";
}

std::string writeScene(int side) {
    const std::string directory =
        (std::filesystem::temp_directory_path() / ("vorn_load_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(directory);
    const std::string mesh = "mesh" + std::to_string(side) + ".json";
    writeMeshFile(directory + "/" + mesh, side);
    const std::string scene = directory + "/scene" + std::to_string(side) + ".json";
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(scene)
        << R"({"camera": {"resolution": [4, 4]}, "objects": [{"name": "grid", "mesh": {"file": ")" << mesh
        << "\"}}]}\n";
    return scene;
}

// Resident bytes of the process now.
double residentBytes() {
    long pages = 0;
    long resident = 0;
    // The second field counts the resident pages; the first is read only to get past it.
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

struct Libraries {
    std::unique_ptr<host::ShaderLibrary> shaders;
    std::unique_ptr<host::ShaderLibrary> standIns;

    Libraries() {
        std::string error;
        shaders = host::ShaderLibrary::open(VORN_LIBRARY_PATH, error);
        standIns = shaders ? host::ShaderLibrary::open(VORN_STANDINS_PATH, error) : nullptr;
        if (!standIns) {
            std::fprintf(stderr, "load_bench: %s\n", error.c_str());
            std::exit(1);
        }
    }
};

void loadMesh(benchmark::State& state) {
    // Opened once for all sizes, and before any file is written, so an exit on failure leaves no
    // directory behind.
    static const Libraries libraries;
    const int side = static_cast<int>(state.range(0));
    const std::string scene = writeScene(side);
    host::Host& host = host::Host::instance();
    double heldBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        host.reset();
        host.setLibrary(libraries.shaders.get());
        host.lifeCycle().addLibrary(libraries.standIns.get());
        // Gives freed heap pages back to the system; otherwise a load could reuse pages still
        // resident from the previous one and seem to hold less.
        malloc_trim(0);
        const double before = residentBytes();
        state.ResumeTiming();
        scene::ExportedScene exported;
        std::string error;
        if (!scene::loadScene(scene, {}, host, exported, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        // Taken while exported is still alive. Each iteration overwrites the value, so the counter
        // reports the last load.
        heldBytes = residentBytes() - before;
        state.ResumeTiming();
    }
    // Two triangles per quad: side 316 gives 199712 and side 707 gives 999698.
    const double triangles = 2.0 * side * side;
    state.counters["triangles"] = triangles;
    state.counters["held_bytes_per_triangle"] = heldBytes / triangles;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * triangles));
    // Reached after a failed load too, since that only breaks out of the loop.
    std::filesystem::remove_all(std::filesystem::path(scene).parent_path());
}

// 20k, 200k and 1M triangles.
BENCHMARK(loadMesh)->Arg(100)->Arg(316)->Arg(707)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
