#include "render_command.h"

#include "console.h"
#include "exr_metadata.h"
#include "render_output.h"
#include "reported_errors.h"
#include "scene_loader.h"
#include "shader_library.h"

#include <filesystem>
#include <iomanip>
#include <memory>
#include <ostream>
#include <unistd.h>

namespace vorn::cli {

namespace {

constexpr int renderFailed = 1;
constexpr int badScene = 2;

struct Libraries {
    std::unique_ptr<host::ShaderLibrary> shaders;
    std::unique_ptr<host::ShaderLibrary> standIns;
};

bool loadLibraries(const RenderCommand& command, Libraries& libraries, std::ostream& err) {
    std::string error;
    libraries.shaders = host::ShaderLibrary::open(command.library, error);
    if (libraries.shaders) {
        libraries.standIns = host::ShaderLibrary::open(command.standIns, error);
    }
    if (!libraries.standIns) {
        err << "error: " << error << '\n';
        return false;
    }
    host::Host& host = host::Host::instance();
    host.setLibrary(libraries.shaders.get());
    host.lifeCycle().addLibrary(libraries.standIns.get());
    return true;
}

std::string plural(size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void reportSpeed(const host::RenderedImage& image, int threads, std::ostream& out) {
    const double perSecond = image.seconds > 0.0 ? static_cast<double>(image.samples) / image.seconds : 0.0;
    out << "rendered " << image.width << " x " << image.height << " (" << image.samples << " samples) in "
        << std::fixed << std::setprecision(3) << image.seconds << " s with "
        << plural(static_cast<size_t>(threads), "thread", "threads") << ": " << std::setprecision(0)
        << perSecond << " samples/s\n";
}

// The files, one line each at -v; else the EXR and the contact sheet by name, the previews counted.
void reportFiles(const std::vector<std::string>& files, host::Verbosity verbosity, std::ostream& out) {
    if (verbosity >= host::Verbosity::verbose) {
        for (const std::string& file : files) {
            out << "wrote " << file << '\n';
        }
        return;
    }
    out << "wrote " << files.front() << ", " << plural(files.size() - 2, "preview", "previews") << " and "
        << files.back() << '\n';
}

// What the loading recorded, which the echo was not started for: the scene's
// one message stays the only line of a refused scene.
void echoRecorded(host::Host& host) {
    for (const host::Message& message : host.messages().all()) {
        host.echo().offer(message.channel, message.text);
    }
    for (const host::HostError& error : host.errors().entries()) {
        host.echo().offer(host::Channel::error, host::messageText(error));
    }
}

// Errors reported while rendering: a render that had any failed.
bool reportRenderErrors(const host::ReportedErrors& before, Console& console) {
    const size_t errors = before.count(host::Host::instance());
    if (errors > 0) {
        console.message("error: the render reported " + plural(errors, "error", "errors"));
    }
    return errors == 0;
}

// Runs the shader exits, then lists what the host still holds (at -v also
// when that is nothing); true when it is nothing.
bool reportLeftovers(host::Verbosity verbosity, std::ostream& out) {
    host::Host& host = host::Host::instance();
    host.lifeCycle().finish(host.serviceState());
    const std::string blocks = host.memory().leakReport();
    const std::vector<host::PinnedItem> pinned = host.database().pinnedItems();
    const bool clean = blocks.empty() && pinned.empty();
    if (clean && verbosity < host::Verbosity::verbose) {
        return true;
    }
    const char* level = clean ? "info: " : "error: ";
    out << level
        << "memory: " << (blocks.empty() ? "every block released\n" : "blocks still held:\n" + blocks);
    out << level
        << "pins: " << (pinned.empty() ? "none" : plural(pinned.size(), "item", "items") + " still pinned")
        << '\n';
    for (const host::PinnedItem& item : pinned) {
        out << "  tag " << item.tag << ": " << item.pins << " pins\n";
    }
    return clean;
}

OutputSettings outputSettings(const RenderCommand& command, const scene::ExportedScene& scene,
                              const host::RenderedImage& image) {
    OutputSettings settings;
    settings.exr.halfFloatColour = command.halfFloatColour;
    settings.exr.threads = scene.settings.threads;
    settings.exr.metadata = exrMetadata(*scene.traced, image, scene.settings.samplesPerPixel, command.scene);
    settings.layerChannels = scene.layerChannels;
    return settings;
}

// Renders with the messages and the progress on one console; the summary of
// what the echo held back follows the render.
host::RenderedImage renderWithProgress(const scene::ExportedScene& scene, const RenderCommand& command,
                                       Console& console, bool& clean) {
    host::Host& host = host::Host::instance();
    host.echo().start(command.verbosity, [&console](const std::string& line) { console.message(line); });
    echoRecorded(host);
    const host::ReportedErrors beforeRender(host);
    const bool showProgress = command.verbosity != host::Verbosity::quiet;
    host::RenderedImage image =
        host::render(*scene.traced, scene.settings, [&console, showProgress](size_t done, size_t total) {
            if (showProgress) {
                console.progress(done, total);
            }
        });
    for (const std::string& line : host.echo().summary()) {
        console.message(line);
    }
    clean = reportRenderErrors(beforeRender, console);
    host.echo().stop();
    return image;
}

// Loads, checks the output, renders and writes; the exit code, before the host's leftovers.
int renderScene(const RenderCommand& command, std::ostream& out, std::ostream& err) {
    host::Host& host = host::Host::instance();
    scene::ExportedScene scene;
    std::string error;
    if (!scene::loadScene(command.scene, {command.threads, command.samplesPerPixel}, host, scene, error)) {
        err << "error: " << error << '\n';
        return badScene;
    }
    const std::string stem = std::filesystem::path(command.scene).stem().string();
    const std::vector<std::string> files =
        renderOutputFiles(command.output, stem, host::bufferNames(*scene.traced));
    if (!prepareRenderOutput(command.output, files, error)) {
        err << "error: " << error << '\n';
        return renderFailed;
    }
    Console console(err, isatty(STDERR_FILENO) != 0);
    bool renderClean = true;
    const host::RenderedImage image = renderWithProgress(scene, command, console, renderClean);
    if (!writeRenderOutput(image, files, outputSettings(command, scene, image), error)) {
        err << "error: " << error << '\n';
        return renderFailed;
    }
    if (command.verbosity != host::Verbosity::quiet) {
        reportFiles(files, command.verbosity, out);
        reportSpeed(image, scene.settings.threads, out);
    }
    return renderClean ? 0 : renderFailed;
}

} // namespace

int runRenderCommand(const RenderCommand& command, std::ostream& out, std::ostream& err) {
    Libraries libraries;
    if (!loadLibraries(command, libraries, err)) {
        return renderFailed;
    }
    const int status = renderScene(command, out, err);
    const bool clean = reportLeftovers(command.verbosity, out);
    host::Host::instance().reset();
    return status != 0 ? status : clean ? 0 : renderFailed;
}

} // namespace vorn::cli
