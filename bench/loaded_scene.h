// A scene file loaded into the host with the shader library and the stand-ins,
// for the benchmarks that render whole scenes.
#pragma once

#include "scene_loader.h"

#include "shader_library.h"
#include <benchmark/benchmark.h>

#include <memory>

namespace vorn::bench {

struct LoadedScene {
    std::unique_ptr<host::ShaderLibrary> shaders;
    std::unique_ptr<host::ShaderLibrary> standIns;
    scene::ExportedScene exported;

    // Ends the benchmark with a message when the libraries or the scene cannot be loaded.
    LoadedScene(const char* file, const char* benchmark);
};

// Renders the scene with the given threads once per iteration; the items are the eye samples.
void renderEveryIteration(benchmark::State& state, const LoadedScene& loaded, int threads);

} // namespace vorn::bench
