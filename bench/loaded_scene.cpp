/*
 * Opens the shader libraries, registers them with the shared host and loads a scene file through
 * it, then renders that scene once per benchmark iteration. The host gets bare pointers to
 * libraries that LoadedScene owns, so that object must outlive the renders.
 */
#include "loaded_scene.h"

#include "host.h"
#include "render_loop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vorn::bench {

LoadedScene::LoadedScene(const char* file, const char* benchmark) {
    std::string error;
    shaders = host::ShaderLibrary::open(VORN_LIBRARY_PATH, error);
    standIns = shaders ? host::ShaderLibrary::open(VORN_STANDINS_PATH, error) : nullptr;
    host::Host& host = host::Host::instance();
    if (standIns) {
        host.setLibrary(shaders.get());
        host.lifeCycle().addLibrary(standIns.get());
    }
    // When a library failed to open, loadScene is skipped and error still holds that failure's
    // message.
    if (!standIns || !scene::loadScene(file, {}, host, exported, error)) {
        std::fprintf(stderr, "%s: %s\n", benchmark, error.c_str());
        std::exit(1);
    }
}

void renderEveryIteration(benchmark::State& state, const LoadedScene& loaded, int threads) {
    host::RenderSettings settings = loaded.exported.settings;
    settings.threads = threads;
    size_t samples = 0;
    for (auto _ : state) {
        const host::RenderedImage image = host::render(*loaded.exported.traced, settings);
        samples += image.samples;
        benchmark::DoNotOptimize(image.buffers.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

} // namespace vorn::bench
