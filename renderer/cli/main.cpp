// vornrender: the stand-in renderer's command line.
//   vornrender SCENE.json -o OUTDIR [--threads N] [--spp N]   render a scene
//   vornrender --exports LIBRARY                              list a library's exports
#include "export_listing.h"
#include "render_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <new>

namespace {

int run(int argc, char** argv) {
    CLI::App app{"vornrender - the VornShaders stand-in renderer"};
    std::string exportsOf;
    vorn::cli::RenderCommand render;
    render.library = VORN_DEFAULT_LIBRARY;
    render.standIns = VORN_DEFAULT_STANDINS;
    int threads = 0;
    int samples = 0;
    auto* listing = app.add_option("--exports", exportsOf, "Load a shader library and list what it exports");
    auto* scene = app.add_option("scene", render.scene, "The scene file (JSON) to render")->excludes(listing);
    app.add_option("-o,--output", render.output, "Directory for the images")->needs(scene);
    app.add_option("--threads", threads, "Render threads (replaces the scene's)")
        ->check(CLI::Range(1, 256))
        ->needs(scene);
    app.add_option("--spp", samples, "Samples per pixel (replaces the scene's)")
        ->check(CLI::Range(1, 1024))
        ->needs(scene);
    app.add_option("--library", render.library, "The shader library to load")->needs(scene);
    app.add_flag("--keep-partial", render.keepPartial, "Write the images of a render that reported errors")
        ->needs(scene);
    app.add_option("--standins", render.standIns, "The stand-ins for other libraries' shaders")->needs(scene);
    CLI11_PARSE(app, argc, argv);
    if (!exportsOf.empty()) {
        return vorn::cli::listLibraryExports(exportsOf, std::cout, std::cerr);
    }
    if (render.scene.empty() || render.output.empty()) {
        std::cerr << "vornrender: give a scene and -o OUTDIR, or --exports LIBRARY\n" << app.help();
        return 2;
    }
    if (threads > 0) {
        render.threads = threads;
    }
    if (samples > 0) {
        render.samplesPerPixel = samples;
    }
    return vorn::cli::runRenderCommand(render, std::cout, std::cerr);
}

} // namespace

// No exception leaves: memory or threads that cannot be had end the run with a message.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "vornrender: out of memory\n";
    } catch (const std::exception& failure) {
        std::cerr << "vornrender: " << failure.what() << '\n';
    }
    return 1;
}
