/*
 * Names, checks and writes the files of one render. renderOutputFiles fixes an order that the rest
 * relies on: the EXR, one preview per layer, then the contact sheet. The directory is prepared
 * before rendering; afterwards the pixels move into layers, previews are made from them, and the
 * files are written in parallel under temporary names. The final names are touched only once every
 * temporary is complete, so a failed write leaves an earlier render's files as they were.
 */
#include "render_output.h"

#include "contact_sheet.h"
#include "exr_writer.h"
#include "layer_file_names.h"
#include "parallel_jobs.h"
#include "png_writer.h"

#include "output_temporaries.h"
#include "quoted_name.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace vorn::cli {

namespace {

namespace fs = std::filesystem;

// The layers take the render's pixels over instead of copying them.
std::vector<output::ImageLayer> layersOf(host::RenderedImage&& image, const OutputSettings& settings) {
    std::vector<output::ImageLayer> layers;
    for (host::RenderedBuffer& buffer : image.buffers) {
        output::ImageLayer layer{
            buffer.name,       image.width, image.height, std::move(buffer.rgba), std::move(buffer.labels),
            buffer.holdsLabels};
        // A layer without an entry keeps the channels it was built with.
        const auto channels = settings.layerChannels.find(buffer.name);
        if (channels != settings.layerChannels.end()) {
            layer.channels = channels->second;
        }
        // True for the first buffer alone, because the list is still empty before its layer is
        // added.
        layer.mainImage = layers.empty();
        layers.push_back(std::move(layer));
    }
    return layers;
}

// Each layer's preview, made once for its own file and for the contact sheet.
std::vector<output::RgbPicture> previewsOf(const std::vector<output::ImageLayer>& layers, int threads) {
    std::vector<output::RgbPicture> previews(layers.size());
    std::vector<std::function<void()>> jobs;
    for (size_t k = 0; k < layers.size(); ++k) {
        // The index is captured by value because the loop variable moves on. Every job fills its
        // own element of a vector sized beforehand, so no lock is needed.
        jobs.emplace_back([&, k] { previews[k] = output::previewOf(layers[k]); });
    }
    runInParallel(jobs, threads);
    return previews;
}

// Writing each file under its temporary name, the longest first: the contact
// sheet (one large PNG), the EXR, then a preview per layer.
std::vector<std::function<void()>> writingJobs(const std::vector<output::ImageLayer>& layers,
                                               const std::vector<output::RgbPicture>& previews,
                                               const std::vector<std::string>& temporaries,
                                               const OutputSettings& settings, std::vector<char>& written,
                                               std::vector<std::string>& errors) {
    std::vector<std::function<void()>> jobs;
    const size_t sheet = temporaries.size() - 1;
    // The index is copied because it is local to this function, while the jobs run after it
    // returns. The other captures refer to the caller's objects, which must live until the jobs
    // are done.
    jobs.emplace_back([&, sheet] {
        written[sheet] =
            output::writePng(temporaries[sheet], output::contactSheet(layers, previews), errors[sheet]);
    });
    jobs.emplace_back(
        [&] { written[0] = output::writeMultiLayerExr(temporaries[0], layers, settings.exr, errors[0]); });
    // File k holds the preview of layer k - 1. With three layers, file 0 is the EXR, files 1 to 3
    // are the previews and file 4 is the contact sheet.
    for (size_t k = 1; k <= layers.size(); ++k) {
        jobs.emplace_back(
            [&, k] { written[k] = output::writePng(temporaries[k], previews[k - 1], errors[k]); });
    }
    return jobs;
}

// Every file under its temporary name, all written in parallel. The first
// failure in file order (the EXR, a preview per layer, the contact sheet) is reported.
bool writeTemporaries(host::RenderedImage&& image, const std::vector<std::string>& temporaries,
                      const OutputSettings& settings, std::string& error) {
    const std::vector<output::ImageLayer> layers = layersOf(std::move(image), settings);
    // The files were named from the scene before rendering. The jobs index temporaries by layer,
    // so three layers must meet exactly five files; another count would pair them wrongly or run
    // past the end.
    if (temporaries.size() != layers.size() + 2) {
        error = "the render has other layers than its files were named for";
        return false;
    }
    // All previews are finished before any writing starts, since the contact sheet reads the whole
    // list and the PNG jobs read one each.
    const std::vector<output::RgbPicture> previews = previewsOf(layers, settings.exr.threads);
    std::vector<std::string> errors(temporaries.size());
    // Characters, not bool: std::vector<bool> packs its flags into shared bytes, and threads
    // setting neighbouring flags would then race.
    std::vector<char> written(temporaries.size(), 0);
    runInParallel(writingJobs(layers, previews, temporaries, settings, written, errors),
                  settings.exr.threads);
    // Going by file order, not by which job ended first, reports the same one of several failures
    // whatever the timing.
    for (size_t k = 0; k < temporaries.size(); ++k) {
        if (written[k] == 0) {
            error = errors[k];
            return false;
        }
    }
    return true;
}

// Writes every temporary; a failure, thrown or told, leaves none.
bool writeAllTemporaries(host::RenderedImage&& image, const std::vector<std::string>& temporaries,
                         const OutputSettings& settings, std::string& error) {
    bool written = false;
    try {
        // If this throws, the flag stays false and the temporaries are removed below, just as
        // after a reported failure.
        written = writeTemporaries(std::move(image), temporaries, settings, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory while writing the images";
    } catch (const std::exception& failure) {
        error = std::string("cannot write the images: ") + failure.what();
    }
    if (!written) {
        removeTemporaries(temporaries);
    }
    return written;
}

// The longest file name the directory takes.
size_t longestName(const std::string& directory) {
    const long longest = pathconf(directory.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 for an error as well as for no limit; 255 then stands in.
    return longest > 0 ? static_cast<size_t>(longest) : 255;
}

bool checkFileNames(const std::string& directory, const std::vector<std::string>& files, std::string& error) {
    // The temporary adds a dot before and ".PID.XXXXXX" after.
    constexpr size_t temporaryExtra = 1 + 1 + 10 + 1 + 6;
    const size_t longest = longestName(directory);
    for (const std::string& file : files) {
        const size_t length = fs::path(file).filename().string().size();
        // The extra is 19: two dots around the name, up to ten digits of process number, one more
        // dot and six random characters. With a limit of 255 a name of 236 passes and one of 237
        // is refused, before rendering instead of when the temporary is created.
        if (length + temporaryExtra > longest) {
            error = "cannot write " + host::quotedName(fs::path(file).filename().string()) + " into " +
                    directory + ": the name is " + std::to_string(length) +
                    " characters long, and the directory takes " + std::to_string(longest - temporaryExtra) +
                    " at most for the render's files";
            return false;
        }
    }
    return true;
}

// Previews of an earlier render of the scene that this render does not write.
void warnOfEarlierPreviews(const std::string& directory, const std::string& stem,
                           const std::vector<std::string>& files, std::ostream& err) {
    std::error_code problem;
    // The dot keeps the files of "room2" out when the stem is "room".
    const std::string prefix = stem + ".";
    for (fs::directory_iterator entry(directory, problem), end; !problem && entry != end;
         entry.increment(problem)) {
        const std::string path = entry->path().string();
        const std::string name = entry->path().filename().string();
        const bool preview =
            name.compare(0, prefix.size(), prefix) == 0 && entry->path().extension() == ".png";
        // Compares paths as text, which works because both sides are the same directory string
        // joined with a file name. The contact sheet matches the pattern too, but it is in the
        // list and so is not warned about.
        if (preview && std::find(files.begin(), files.end(), path) == files.end()) {
            err << "warning: " << path
                << " is left from an earlier render of this scene; this render has no such frame buffer\n";
        }
    }
}

} // namespace

// Other code depends on this order: writingJobs picks files by index, and reportFiles takes the
// first and last by name. Two layers give four paths.
RenderFiles renderOutputFiles(const std::string& directory, const std::string& stem,
                              const std::vector<std::string>& layers) {
    const std::string base = (fs::path(directory) / stem).string();
    RenderFiles files{directory, stem, {base + ".exr"}};
    for (const std::string& layer : layers) {
        files.paths.push_back(base + "." + scene::fileNamePart(layer) + ".png");
    }
    files.paths.push_back(base + "." + scene::contactSheetFileName + ".png");
    return files;
}

bool prepareRenderOutput(RenderFiles& files, std::string& error) {
    const std::string& directory = files.directory;
    std::error_code problem;
    // The result is true only when the directory was made now; one that already existed gives
    // false without a problem. removeUnwrittenDirectory relies on the difference.
    files.madeDirectory = fs::create_directories(directory, problem);
    if (problem) {
        error = "cannot write into " + directory + ": " + problem.message();
        return false;
    }
    if (!fs::is_directory(directory, problem)) {
        error = "cannot write into " + directory + ": it is not a directory";
        return false;
    }
    // Creating and renaming entries takes both write and search permission on the directory.
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write into " + directory + ": " + std::strerror(errno);
        return false;
    }
    for (const std::string& file : files.paths) {
        // Looks at the name itself and does not follow links, so a symbolic link is refused like a
        // directory. A name not yet in use passes.
        const fs::file_status status = fs::symlink_status(file, problem);
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            error = "cannot write " + file + ": something other than a file has that name";
            return false;
        }
    }
    return checkFileNames(directory, files.paths, error);
}

void removeUnwrittenDirectory(const RenderFiles& files) {
    std::error_code ignored;
    // Goes only if this run made it and nothing is in it. A failed look inside counts as not
    // empty, so the directory then stays.
    if (files.madeDirectory && fs::is_empty(files.directory, ignored)) {
        fs::remove(files.directory, ignored);
    }
}

bool writeRenderOutput(host::RenderedImage image, const RenderFiles& files, const OutputSettings& settings,
                       std::string& error, std::ostream& err) {
    removeStaleTemporaries(files.directory, files.stem);
    std::vector<std::string> temporaries;
    // The steps run in this order and the first failure skips the rest. Each one removes its own
    // unfinished temporaries before it returns false, so nothing is left to clean up here.
    if (!createTemporaries(files.paths, temporaries, error) ||
        !writeAllTemporaries(std::move(image), temporaries, settings, error) ||
        !renameIntoPlace(files.directory, temporaries, files.paths, error)) {
        return false;
    }
    // Comes after the renames, so a render that failed to write does not warn; the old previews
    // are named but not deleted.
    warnOfEarlierPreviews(files.directory, files.stem, files.paths, err);
    return true;
}

} // namespace vorn::cli
