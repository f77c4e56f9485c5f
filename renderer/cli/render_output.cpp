#include "render_output.h"

#include "contact_sheet.h"
#include "exr_writer.h"
#include "layer_file_names.h"
#include "png_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vorn::cli {

namespace {

namespace fs = std::filesystem;

std::vector<output::ImageLayer> layersOf(const host::RenderedImage& image) {
    std::vector<output::ImageLayer> layers;
    for (const host::RenderedBuffer& buffer : image.buffers) {
        layers.push_back(
            {buffer.name, image.width, image.height, buffer.rgba, buffer.labels, buffer.holdsLabels});
    }
    return layers;
}

std::string temporaryName(const std::string& file) {
    return file + ".partial";
}

// Every file under its temporary name: the EXR, a preview per layer, the contact sheet.
bool writeTemporaries(const host::RenderedImage& image, const std::vector<std::string>& files,
                      std::string& error) {
    const std::vector<output::ImageLayer> layers = layersOf(image);
    if (files.size() != layers.size() + 2) {
        error = "the render has other layers than its files were named for";
        return false;
    }
    if (!output::writeMultiLayerExr(temporaryName(files.front()), layers, error)) {
        return false;
    }
    for (size_t k = 0; k < layers.size(); ++k) {
        if (!output::writePng(temporaryName(files[k + 1]), output::previewOf(layers[k]), error)) {
            return false;
        }
    }
    return output::writePng(temporaryName(files.back()), output::contactSheet(layers), error);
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
                       std::string& error) {
    if (!writeTemporaries(image, files, error)) {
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
