// vornrender: the stand-in renderer's command line.
//   vornrender SCENE.json -o OUTDIR [--threads N] [--spp N] [--half] [-q | -v | -vv]   render a scene
//   vornrender --exports LIBRARY                                                       list a library's
//   exports vornrender --version
//   vornrender --describe [SHADER]   the declared shaders, or one shader's parameters
// Exit codes: 0 done, 1 a render or output failure, 2 a bad scene or bad arguments.
#include "export_listing.h"
#include "render_command.h"
#include "shader_description.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <new>

namespace {

constexpr int badArguments = 2;

// The count comes from repeating the flag, so -vv gives 2 and means debug, as does any higher
// count; 0 is normal. The parser refuses -q together with -v, so the first test does not hide a
// choice.
vorn::host::Verbosity verbosityOf(bool quiet, int verbose) {
    if (quiet) {
        return vorn::host::Verbosity::quiet;
    }
    return verbose >= 2   ? vorn::host::Verbosity::debug
           : verbose == 1 ? vorn::host::Verbosity::verbose
                          : vorn::host::Verbosity::normal;
}

// CLI11 calls this through app.exit to word a failed parse; the app argument is part of the
// required signature and is not used.
std::string parseFailure(const CLI::App*, const CLI::Error& error) {
    return std::string("error: ") + error.what() + " (vornrender --help lists the options)\n";
}

int run(int argc, char** argv) {
    CLI::App app{"vornrender - the VornShaders stand-in renderer"};
    app.set_version_flag("--version", "vornrender " VORN_VERSION);
    app.failure_message(parseFailure);
    std::string exportsOf;
    vorn::cli::RenderCommand render;
    // The built-in paths go in before the options are bound, so --library and --standins overwrite
    // them and an absent option leaves them as they are.
    render.library = VORN_DEFAULT_LIBRARY;
    render.standIns = VORN_DEFAULT_STANDINS;
    // Plain numbers for the parser to fill. The command holds optionals instead, so these are
    // copied over further down only when the option was given.
    int threads = 0;
    int samples = 0;
    bool quiet = false;
    int verbose = 0;
    auto* listing = app.add_option("--exports", exportsOf, "Load a shader library and list what it exports");
    std::string described;
    // Takes zero or one value: a bare --describe leaves the string empty, which asks for the list
    // of shaders.
    auto* describe = app.add_option("--describe", described,
                                    "List the declared shaders, or a shader's parameters with their types, "
                                    "defaults and meanings")
                         ->expected(0, 1)
                         ->excludes(listing);
    auto* scene = app.add_option("scene", render.scene, "The scene file (JSON) to render")
                      ->excludes(listing)
                      ->excludes(describe);
    // The need runs one way: -o without a scene fails the parse, but a scene without -o passes it
    // and is caught by the check after the parse.
    app.add_option("-o,--output", render.output, "Directory for the images")->needs(scene);
    auto* threadOption =
        app.add_option("--threads", threads, "Render threads, 0 for every core (replaces the scene's)")
            ->check(CLI::Range(0, 256))
            ->needs(scene);
    auto* sampleOption = app.add_option("--spp", samples, "Samples per pixel (replaces the scene's)")
                             ->check(CLI::Range(1, 1024))
                             ->needs(scene);
    app.add_flag("--half", render.halfFloatColour, "Write the colour layers of the EXR as 16-bit floats")
        ->needs(scene);
    auto* quietFlag = app.add_flag("-q,--quiet", quiet, "Show errors only");
    app.add_flag("-v,--verbose", verbose, "Show every info (-vv: the debug messages too)")
        ->excludes(quietFlag);
    app.add_option("--library", render.library, "The shader library to load")->excludes(listing);
    app.add_option("--standins", render.standIns, "The stand-ins for other libraries' shaders")
        ->excludes(listing);
    app.add_flag("--keep-partial", render.keepPartial, "Write the images of a render that reported errors")
        ->needs(scene);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help and --version as exceptions too, with exit code 0. app.exit prints
        // the text for either kind, and its other codes are folded into the one for bad arguments.
        return app.exit(error) == 0 ? 0 : badArguments;
    }
    if (!exportsOf.empty()) {
        return vorn::cli::listLibraryExports(exportsOf, std::cout, std::cerr);
    }
    // Asks whether the option was present, not whether the string is filled, because a bare
    // --describe leaves it empty.
    if (describe->count() > 0) {
        return vorn::cli::describeShaders({render.library, render.standIns}, described, std::cout, std::cerr);
    }
    if (render.scene.empty() || render.output.empty()) {
        std::cerr << "error: give a scene and -o OUTDIR, or --exports LIBRARY\n" << app.help();
        return badArguments;
    }
    // Zero is a valid value here, so the count tells "--threads 0" from no option at all; without
    // the option the optional stays empty and the scene's own number holds.
    if (threadOption->count() > 0) {
        render.threads = threads;
    }
    if (sampleOption->count() > 0) {
        render.samplesPerPixel = samples;
    }
    render.verbosity = verbosityOf(quiet, verbose);
    return vorn::cli::runRenderCommand(render, std::cout, std::cerr);
}

} // namespace

// No exception leaves: memory or threads that cannot be had end the run with a message.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "error: out of memory\n";
    } catch (const std::exception& exception) {
        std::cerr << "error: " << exception.what() << '\n';
    } catch (...) {
        std::cerr << "error: an unknown exception ended the run\n";
    }
    // Reached from the handlers alone, since the try block returns; the code is that of a failed
    // render, not of bad arguments.
    return 1;
}
