#include "render_command.h"

#include "progress_display.h"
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

namespace vorn::cli {

namespace {

// Every stand-ins library holds the host application's base library.
constexpr const char* standInMark = "vornBaseState";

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
        libraries.standIns.reset();
    }
    if (!libraries.standIns) {
        err << "vornrender: " << host::printable(error) << '\n';
        return false;
    }
    host::Host& host = host::Host::instance();
    host.setLibrary(libraries.shaders.get());
    host.lifeCycle().addLibrary(libraries.standIns.get());
    return true;
}

host::RenderedImage renderWithProgress(const scene::ExportedScene& scene, std::ostream& err) {
    ProgressDisplay display(err, isatty(STDERR_FILENO) != 0);
    return host::render(*scene.traced, scene.settings,
                        [&display](size_t done, size_t total) { display.update(done, total); });
}

void reportSpeed(const host::RenderedImage& image, int threads, std::ostream& out) {
    const double perSecond = image.seconds > 0.0 ? static_cast<double>(image.samples) / image.seconds : 0.0;
    out << "rendered " << image.width << " x " << image.height << " (" << image.samples << " samples) in "
        << std::fixed << std::setprecision(3) << image.seconds << " s with " << threads
        << " threads: " << std::setprecision(0) << perSecond << " samples/s\n";
}

// What the loading recorded, which the echo was off for: the scene's one
// message stays the only line of a refused scene.
void echoRecorded(host::Host& host, std::ostream& err) {
    for (const host::Message& message : host.messages().all()) {
        err << host::printable(host::echoLine(message)) << '\n';
    }
    for (const host::HostError& error : host.errors().entries()) {
        err << host::printable(host::echoLine(error)) << '\n';
    }
}

// Errors reported while rendering: a render that had any failed.
bool reportRenderErrors(const host::ReportedErrors& before, std::ostream& err) {
    const size_t errors = before.since(host::Host::instance()).size();
    if (errors > 0) {
        err << "vornrender: the render reported " << errors << (errors == 1 ? " error\n" : " errors\n");
    }
    return errors == 0;
}

// Runs the shader exits, then lists what the host still holds; true when that is nothing.
bool reportLeftovers(std::ostream& out) {
    host::Host& host = host::Host::instance();
    host.lifeCycle().finish(host.serviceState());
    const std::string blocks = host.memory().leakReport();
    const std::vector<host::PinnedItem> pinned = host.database().pinnedItems();
    out << "memory: " << (blocks.empty() ? "every block released\n" : "blocks still held:\n" + blocks);
    out << "pins: " << (pinned.empty() ? "none" : std::to_string(pinned.size()) + " items still pinned")
        << '\n';
    for (const host::PinnedItem& item : pinned) {
        out << "  tag " << item.tag << ": " << item.pins << " pins\n";
    }
    return blocks.empty() && pinned.empty();
}

// Writes the render's files, or none of a render that failed unless asked to.
int writeFiles(const RenderCommand& command, const host::RenderedImage& image, bool renderClean,
               const RenderFiles& files, std::ostream& out, std::ostream& err) {
    if (!renderClean && !command.keepPartial) {
        err << "vornrender: nothing was written (--keep-partial writes the images of a failed render)\n";
        removeUnwrittenDirectory(files);
        return 1;
    }
    std::string error;
    if (!writeRenderOutput(image, files, error, err)) {
        err << "vornrender: " << host::printable(error) << '\n';
        removeUnwrittenDirectory(files);
        return 1;
    }
    for (const std::string& file : files.paths) {
        out << "wrote " << file << '\n';
    }
    return renderClean ? 0 : 1;
}

// Renders and writes; running out of memory or threads ends it with nothing written.
int renderAndWrite(const RenderCommand& command, const scene::ExportedScene& scene, const RenderFiles& files,
                   std::ostream& out, std::ostream& err) {
    host::Host& host = host::Host::instance();
    try {
        const host::ReportedErrors beforeRender(host);
        const host::RenderedImage image = renderWithProgress(scene, err);
        const bool renderClean = reportRenderErrors(beforeRender, err);
        const int status = writeFiles(command, image, renderClean, files, out, err);
        if (status == 0) {
            reportSpeed(image, scene.settings.threads, out);
        }
        return status;
    } catch (const std::bad_alloc&) {
        err << "vornrender: out of memory; nothing was written\n";
    } catch (const std::exception& failure) {
        err << "vornrender: " << host::printable(failure.what()) << "; nothing was written\n";
    }
    removeUnwrittenDirectory(files);
    return 1;
}

// Loads, checks the output, renders and writes; the exit code, before the host's leftovers.
int renderScene(const RenderCommand& command, std::ostream& out, std::ostream& err) {
    host::Host& host = host::Host::instance();
    scene::ExportedScene scene;
    std::string error;
    if (!scene::loadScene(command.scene, {command.threads, command.samplesPerPixel}, host, scene, error)) {
        err << "vornrender: " << host::printable(error) << '\n';
        return 2;
    }
    const std::string stem = std::filesystem::path(command.scene).stem().string();
    RenderFiles files = renderOutputFiles(command.output, stem, host::bufferNames(*scene.traced));
    if (!prepareRenderOutput(files, error)) {
        err << "vornrender: " << host::printable(error) << '\n';
        removeUnwrittenDirectory(files);
        return 1;
    }
    echoRecorded(host, err);
    host.setEcho(true);
    return renderAndWrite(command, scene, files, out, err);
}

// Loading that runs out of memory ends with a message.
int renderSceneSafely(const RenderCommand& command, std::ostream& out, std::ostream& err) {
    try {
        return renderScene(command, out, err);
    } catch (const std::bad_alloc&) {
        err << "vornrender: out of memory while loading the scene\n";
    } catch (const std::exception& failure) {
        err << "vornrender: " << host::printable(failure.what()) << '\n';
    }
    return 1;
}

} // namespace

int runRenderCommand(const RenderCommand& command, std::ostream& out, std::ostream& err) {
    Libraries libraries;
    if (!loadLibraries(command, libraries, err)) {
        return 1;
    }
    const int status = renderSceneSafely(command, out, err);
    const bool clean = reportLeftovers(out);
    host::Host::instance().reset();
    return status != 0 ? status : clean ? 0 : 1;
}

} // namespace vorn::cli
