// Writing a render's files: the lambert_passes demo scene (every pass type, 36
// layers) rendered once, then written per iteration as vornrender writes it:
// the multi-layer EXR, a PNG preview per layer and the contact sheet, with one
// and with eight threads. The EXR alone and the contact sheet alone show where
// the time goes. The CPU column is the whole process's.
#include "contact_sheet.h"
#include "exr_writer.h"
#include "loaded_scene.h"
#include "render_loop.h"
#include "render_output.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace {

using namespace vorn;
namespace fs = std::filesystem;

// The demo scene rendered once, with what vornrender writes it with.
struct RenderedDemo {
    bench::LoadedScene scene{VORN_OUTPUT_SCENE, "output_bench"};
    host::RenderedImage image = host::render(*scene.exported.traced, scene.exported.settings);
    fs::path directory = fs::temp_directory_path() / ("vorn_output_bench." + std::to_string(getpid()));

    RenderedDemo() { fs::create_directories(directory); }
    ~RenderedDemo() { fs::remove_all(directory); }

    cli::OutputSettings settings(int threads) const {
        cli::OutputSettings settings;
        settings.exr.threads = threads;
        settings.layerChannels = scene.exported.layerChannels;
        return settings;
    }

    std::vector<output::ImageLayer> layers() const {
        std::vector<output::ImageLayer> layers;
        for (const host::RenderedBuffer& buffer : image.buffers) {
            layers.push_back(
                {buffer.name, image.width, image.height, buffer.rgba, buffer.labels, buffer.holdsLabels});
        }
        return layers;
    }
};

const RenderedDemo& demo() {
    static const RenderedDemo rendered;
    return rendered;
}

std::vector<output::RgbPicture> previewsOf(const std::vector<output::ImageLayer>& layers) {
    std::vector<output::RgbPicture> previews;
    for (const output::ImageLayer& layer : layers) {
        previews.push_back(output::previewOf(layer));
    }
    return previews;
}

void failWith(benchmark::State& state, const std::string& error) {
    state.SkipWithError(error.c_str());
}

// Everything vornrender writes after the render: the items are the files.
void writeEveryFile(benchmark::State& state) {
    const RenderedDemo& rendered = demo();
    const cli::OutputSettings settings = rendered.settings(static_cast<int>(state.range(0)));
    cli::RenderFiles files = cli::renderOutputFiles(rendered.directory.string(), "lambert_passes",
                                                    host::bufferNames(*rendered.scene.exported.traced));
    std::string error;
    if (!cli::prepareRenderOutput(files, error)) {
        failWith(state, error);
        return;
    }
    std::ostringstream warnings;
    for (auto _ : state) {
        state.PauseTiming(); // the writer takes the pixels over: each iteration hands it a copy
        host::RenderedImage image = rendered.image;
        state.ResumeTiming();
        if (!cli::writeRenderOutput(std::move(image), files, settings, error, warnings)) {
            failWith(state, error);
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.paths.size()));
}

// The multi-layer EXR alone.
void writeExr(benchmark::State& state) {
    const RenderedDemo& rendered = demo();
    const std::vector<output::ImageLayer> layers = rendered.layers();
    const output::ExrOptions options = rendered.settings(static_cast<int>(state.range(0))).exr;
    const std::string path = (rendered.directory / "alone.exr").string();
    std::string error;
    for (auto _ : state) {
        if (!output::writeMultiLayerExr(path, layers, options, error)) {
            failWith(state, error);
            return;
        }
    }
}

// The previews of every layer and the contact sheet's picture made of them.
void composeContactSheet(benchmark::State& state) {
    const std::vector<output::ImageLayer> layers = demo().layers();
    for (auto _ : state) {
        const output::RgbPicture sheet = output::contactSheet(layers, previewsOf(layers));
        benchmark::DoNotOptimize(sheet.rgb.data());
    }
}

// The contact sheet's PNG alone, from its picture: the largest file that one
// thread writes, so the least time all the files can take with many threads.
void writeContactSheet(benchmark::State& state) {
    const RenderedDemo& rendered = demo();
    const std::vector<output::ImageLayer> layers = rendered.layers();
    const output::RgbPicture sheet = output::contactSheet(layers, previewsOf(layers));
    const std::string path = (rendered.directory / "alone.png").string();
    std::string error;
    for (auto _ : state) {
        if (!output::writePng(path, sheet, error)) {
            failWith(state, error);
            return;
        }
    }
}

// One and eight threads, timed by the clock and by the whole process's CPU.
void oneAndEightThreads(benchmark::internal::Benchmark* runs) {
    runs->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
    runs->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(writeEveryFile)->Apply(oneAndEightThreads);
BENCHMARK(writeExr)->Apply(oneAndEightThreads);
BENCHMARK(composeContactSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(writeContactSheet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
