/*
 * Carries one render from the loaded libraries to the exit code. The libraries are registered with
 * the one shared host, the scene is loaded, the output directory is checked before any rendering,
 * and the image is then rendered and handed to the writers. Failures come back as exit codes, and
 * the exceptions of loading, rendering and writing are caught along the way, so the count of
 * leftovers still runs after them. The host keeps plain pointers to the libraries and its echo
 * refers to a local console, so the order of stopping, resetting and destroying matters.
 */
#include "render_command.h"

#include "console.h"
#include "exr_metadata.h"
#include "quoted_name.h"
#include "render_output.h"
#include "reported_errors.h"
#include "scene_loader.h"
#include "shader_library.h"

#include <filesystem>
#include <iomanip>
#include <memory>
#include <new>
#include <ostream>
#include <unistd.h>
#include <utility>

namespace vorn::cli {

namespace {

constexpr int renderFailed = 1;
constexpr int badScene = 2;

// Every stand-ins library holds the host application's base library.
constexpr const char* standInMark = "vornBaseState";

// Owns both libraries for the whole run. The host gets plain pointers to them, so this must
// outlive their use there.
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
    if (libraries.standIns && libraries.standIns->symbol(standInMark) == nullptr) {
        error = "the stand-ins library " + command.standIns + " does not export " + standInMark +
                ", the base library's state shader: --standins names another library";
        // Dropping the library sends a wrong one through the same exit as one that did not open.
        libraries.standIns.reset();
    }
    if (!libraries.standIns) {
        err << "error: " << host::printable(error) << '\n';
        return false;
    }
    // The host is touched only when both libraries are good, so a failed load leaves nothing
    // registered to undo.
    host::Host& host = host::Host::instance();
    host.setLibrary(libraries.shaders.get());
    host.lifeCycle().addLibrary(libraries.standIns.get());
    return true;
}

std::string plural(size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void reportSpeed(const host::RenderedImage& image, int threads, std::ostream& out) {
    // A time of zero gives a speed of 0 instead of a division by zero; 1000000 samples in 2.5 s
    // give 400000 samples/s.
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
    // Relies on the order of renderOutputFiles: the EXR first, the contact sheet last, the
    // previews between. Five files are thus reported as 3 previews.
    out << "wrote " << files.front() << ", " << plural(files.size() - 2, "preview", "previews") << " and "
        << files.back() << '\n';
}

// What the loading recorded, which the echo was not started for: the scene's
// one message stays the only line of a refused scene.
void echoRecorded(host::Host& host) {
    // Messages are offered before errors, whatever order they were recorded in.
    for (const host::Message& message : host.messages().all()) {
        host.echo().offer(message.channel, message.text);
    }
    for (const host::HostError& error : host.errors().entries()) {
        host.echo().offer(host::Channel::error, host::messageText(error));
    }
}

// Errors reported while rendering: a render that had any failed.
bool reportRenderErrors(const host::ReportedErrors& before, Console& console) {
    // The count is taken against a snapshot from just before the render, so errors recorded while
    // loading do not fail it.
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
    // Must come before the two queries below: memory or pins that an exit gives back would
    // otherwise be listed as still held.
    host.lifeCycle().finish(host.serviceState());
    const std::string blocks = host.memory().leakReport();
    const std::vector<host::PinnedItem> pinned = host.database().pinnedItems();
    const bool clean = blocks.empty() && pinned.empty();
    if (clean && verbosity < host::Verbosity::verbose) {
        return true;
    }
    // Both lines share one level, so a leftover of either kind marks the pair as an error.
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
    // The sample count comes from the scene's settings, because the command's own is empty when
    // --spp was not given.
    settings.exr.metadata = exrMetadata(*scene.traced, image, scene.settings.samplesPerPixel, command.scene);
    settings.layerChannels = scene.layerChannels;
    return settings;
}

// Renders with the messages and the progress on one console; the summary of
// what the echo held back follows the render.
host::RenderedImage renderWithProgress(const scene::ExportedScene& scene, const RenderCommand& command,
                                       Console& console, bool& clean) {
    host::Host& host = host::Host::instance();
    // The echo keeps a function that refers to the console, so it has to be stopped before the
    // console goes: below on the normal path, in the handlers of renderAndWrite after an
    // exception.
    host.echo().start(command.verbosity,
                      [&console](const std::string& line) { console.message(host::printable(line)); });
    echoRecorded(host);
    // Taken after the recorded messages are echoed and right before the render, which marks where
    // the render's own errors begin.
    const host::ReportedErrors beforeRender(host);
    const bool showProgress = command.verbosity != host::Verbosity::quiet;
    host::RenderedImage image =
        host::render(*scene.traced, scene.settings, [&console, showProgress](size_t done, size_t total) {
            if (showProgress) {
                console.progress(done, total);
            }
        });
    // The summary is fetched while the echo still runs, then sent straight to the console, not
    // through the echo.
    for (const std::string& line : host.echo().summary()) {
        console.message(host::printable(line));
    }
    clean = reportRenderErrors(beforeRender, console);
    host.echo().stop();
    return image;
}

// Writes the render's files, or none of a render that failed unless asked to.
int writeFiles(const RenderCommand& command, const scene::ExportedScene& scene, host::RenderedImage image,
               bool renderClean, const RenderFiles& files, std::ostream& out, std::ostream& err) {
    if (!renderClean && !command.keepPartial) {
        err << "error: nothing was written (--keep-partial writes the images of a failed render)\n";
        removeUnwrittenDirectory(files);
        return renderFailed;
    }
    std::string error;
    // Has to precede the move in the next statement, since the metadata is made from the image.
    const OutputSettings settings = outputSettings(command, scene, image);
    if (!writeRenderOutput(std::move(image), files, settings, error, err)) {
        err << "error: " << host::printable(error) << '\n';
        removeUnwrittenDirectory(files);
        return renderFailed;
    }
    if (command.verbosity != host::Verbosity::quiet) {
        reportFiles(files.paths, command.verbosity, out);
    }
    // Images kept by --keep-partial are written and listed, yet the run still counts as failed.
    return renderClean ? 0 : renderFailed;
}

// Renders and writes; running out of memory or threads ends it with nothing written.
int renderAndWrite(const RenderCommand& command, const scene::ExportedScene& scene, const RenderFiles& files,
                   std::ostream& out, std::ostream& err) {
    try {
        // Whether to redraw a bar is decided by standard error, the stream that main passes as
        // err.
        Console console(err, isatty(STDERR_FILENO) != 0);
        bool renderClean = true;
        host::RenderedImage image = renderWithProgress(scene, command, console, renderClean);
        // The files take the pixels over; the speed report needs only the counts.
        const host::RenderedImage counts{image.width, image.height, {}, image.samples, image.seconds};
        const int status = writeFiles(command, scene, std::move(image), renderClean, files, out, err);
        // A partial render that was kept has a nonzero status, so it gets no speed line.
        if (status == 0 && command.verbosity != host::Verbosity::quiet) {
            reportSpeed(counts, scene.settings.threads, out);
        }
        return status;
    } catch (const std::bad_alloc&) {
        // An exception may have left renderWithProgress before its own stop, and the console the
        // echo refers to is already destroyed here.
        host::Host::instance().echo().stop();
        err << "error: out of memory; nothing was written\n";
    } catch (const std::exception& failure) {
        host::Host::instance().echo().stop();
        err << "error: " << host::printable(failure.what()) << "; nothing was written\n";
    }
    // Reached from the handlers alone; a directory made for this render goes again if it is empty.
    removeUnwrittenDirectory(files);
    return renderFailed;
}

// Loads, checks the output, renders and writes; the exit code, before the host's leftovers.
int renderScene(const RenderCommand& command, std::ostream& out, std::ostream& err) {
    host::Host& host = host::Host::instance();
    scene::ExportedScene scene;
    std::string error;
    // Empty optionals leave the scene's own thread and sample numbers in force. Any refusal here
    // is a bad scene, the one case in which this function returns 2.
    if (!scene::loadScene(command.scene, {command.threads, command.samplesPerPixel}, host, scene, error)) {
        err << "error: " << host::printable(error) << '\n';
        return badScene;
    }
    // Only the last extension goes: "shots/room.v2.json" names its files after "room.v2".
    const std::string stem = std::filesystem::path(command.scene).stem().string();
    RenderFiles files = renderOutputFiles(command.output, stem, host::bufferNames(*scene.traced));
    // Checked before the render, so that an unusable directory is found before the time is spent.
    // The call also records in files whether it made the directory, which is why files is not
    // const.
    if (!prepareRenderOutput(files, error)) {
        err << "error: " << host::printable(error) << '\n';
        // The directory may have been made before a later check failed.
        removeUnwrittenDirectory(files);
        return renderFailed;
    }
    return renderAndWrite(command, scene, files, out, err);
}

// Loading that runs out of memory ends with a message.
int renderSceneSafely(const RenderCommand& command, std::ostream& out, std::ostream& err) {
    // Errors thrown by the render and the writing are handled in renderAndWrite; this covers the
    // loading and the preparation before it. Such a failure returns 1, not the code of a bad
    // scene.
    try {
        return renderScene(command, out, err);
    } catch (const std::bad_alloc&) {
        err << "error: out of memory while loading the scene\n";
    } catch (const std::exception& failure) {
        err << "error: " << host::printable(failure.what()) << '\n';
    }
    return renderFailed;
}

} // namespace

int runRenderCommand(const RenderCommand& command, std::ostream& out, std::ostream& err) {
    Libraries libraries;
    if (!loadLibraries(command, libraries, err)) {
        return renderFailed;
    }
    // The scene and the image are local to this call, so they are destroyed before the leftovers
    // are counted.
    const int status = renderSceneSafely(command, out, err);
    const bool clean = reportLeftovers(command.verbosity, out);
    // Runs while the libraries still exist, since the host holds pointers to them until then.
    host::Host::instance().reset();
    // A failure of the render keeps its own code; leftovers only turn a 0 into 1.
    return status != 0 ? status : clean ? 0 : renderFailed;
}

} // namespace vorn::cli
