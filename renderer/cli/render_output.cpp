#include "render_output.h"

#include "contact_sheet.h"
#include "exr_writer.h"
#include "layer_file_names.h"
#include "parallel_jobs.h"
#include "png_writer.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <unistd.h>

namespace vorn::cli {

namespace {

namespace fs = std::filesystem;

std::vector<output::ImageLayer> layersOf(const host::RenderedImage& image, const OutputSettings& settings) {
    std::vector<output::ImageLayer> layers;
    for (const host::RenderedBuffer& buffer : image.buffers) {
        output::ImageLayer layer{buffer.name, image.width,   image.height,
                                 buffer.rgba, buffer.labels, buffer.holdsLabels};
        const auto channels = settings.layerChannels.find(buffer.name);
        if (channels != settings.layerChannels.end()) {
            layer.channels = channels->second;
        }
        layer.mainImage = layers.empty();
        layers.push_back(std::move(layer));
    }
    return layers;
}

std::string temporaryName(const std::string& file) {
    return file + ".partial";
}

// Every file under its temporary name, all written in parallel: the EXR, a
// preview per layer, the contact sheet. The first failure in that order is reported.
bool writeTemporaries(const host::RenderedImage& image, const std::vector<std::string>& files,
                      const OutputSettings& settings, std::string& error) {
    const std::vector<output::ImageLayer> layers = layersOf(image, settings);
    if (files.size() != layers.size() + 2) {
        error = "the render has other layers than its files were named for";
        return false;
    }
    std::vector<std::string> errors(files.size());
    std::vector<char> written(files.size(), 0);
    std::vector<std::function<void()>> jobs;
    jobs.emplace_back([&] {
        written[0] = output::writeMultiLayerExr(temporaryName(files[0]), layers, settings.exr, errors[0]);
    });
    for (size_t k = 1; k <= layers.size(); ++k) {
        jobs.emplace_back([&, k] {
            written[k] =
                output::writePng(temporaryName(files[k]), output::previewOf(layers[k - 1]), errors[k]);
        });
    }
    const size_t sheet = files.size() - 1;
    jobs.emplace_back([&, sheet] {
        written[sheet] =
            output::writePng(temporaryName(files[sheet]), output::contactSheet(layers), errors[sheet]);
    });
    runInParallel(jobs, settings.exr.threads);
    for (size_t k = 0; k < files.size(); ++k) {
        if (written[k] == 0) {
            error = errors[k];
            return false;
        }
    }
    return true;
}

void removeTemporaries(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        std::error_code ignored;
        fs::remove(temporaryName(file), ignored);
    }
}

} // namespace

std::vector<std::string> renderOutputFiles(const std::string& directory, const std::string& stem,
                                           const std::vector<std::string>& layers) {
    const std::string base = (fs::path(directory) / stem).string();
    std::vector<std::string> files{base + ".exr"};
    for (const std::string& layer : layers) {
        files.push_back(base + "." + scene::fileNamePart(layer) + ".png");
    }
    files.push_back(base + "." + scene::contactSheetFileName + ".png");
    return files;
}

bool prepareRenderOutput(const std::string& directory, const std::vector<std::string>& files,
                         std::string& error) {
    std::error_code problem;
    fs::create_directories(directory, problem);
    if (problem || !fs::is_directory(directory) || access(directory.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write into " + directory + (problem ? ": " + problem.message() : "");
        return false;
    }
    for (const std::string& file : files) {
        for (const std::string& path : {file, temporaryName(file)}) {
            if (fs::exists(fs::symlink_status(path)) && !fs::is_regular_file(fs::symlink_status(path))) {
                error = "cannot write " + path + ": something other than a file has that name";
                return false;
            }
        }
    }
    return true;
}

bool writeRenderOutput(const host::RenderedImage& image, const std::vector<std::string>& files,
                       const OutputSettings& settings, std::string& error) {
    if (!writeTemporaries(image, files, settings, error)) {
        removeTemporaries(files);
        return false;
    }
    for (const std::string& file : files) {
        if (std::rename(temporaryName(file).c_str(), file.c_str()) != 0) {
            error = "cannot rename " + temporaryName(file) + " to " + file;
            removeTemporaries(files);
            return false;
        }
    }
    return true;
}

} // namespace vorn::cli
