#include "render_output.h"

#include "contact_sheet.h"
#include "exr_writer.h"
#include "png_writer.h"

#include <filesystem>
#include <system_error>

namespace vorn::cli {

namespace {

// A buffer name as part of a file name.
std::string fileNamePart(const std::string& name) {
    std::string part = name;
    for (char& c : part) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        c = plain ? c : '_';
    }
    return part;
}

std::vector<output::ImageLayer> layersOf(const host::RenderedImage& image) {
    std::vector<output::ImageLayer> layers;
    for (const host::RenderedBuffer& buffer : image.buffers) {
        layers.push_back({buffer.name, image.width, image.height, buffer.rgba});
    }
    return layers;
}

bool writePicture(const std::string& path, const output::RgbPicture& picture,
                  std::vector<std::string>& written, std::string& error) {
    if (!output::writePng(path, picture, error)) {
        return false;
    }
    written.push_back(path);
    return true;
}

} // namespace

bool writeRenderOutput(const host::RenderedImage& image, const std::string& directory,
                       const std::string& stem, std::vector<std::string>& written, std::string& error) {
    std::error_code problem;
    std::filesystem::create_directories(directory, problem);
    if (problem) {
        error = "cannot create " + directory + ": " + problem.message();
        return false;
    }
    const std::string base = (std::filesystem::path(directory) / stem).string();
    const std::vector<output::ImageLayer> layers = layersOf(image);
    if (!output::writeMultiLayerExr(base + ".exr", layers, error)) {
        return false;
    }
    written.push_back(base + ".exr");
    for (const output::ImageLayer& layer : layers) {
        if (!writePicture(base + "." + fileNamePart(layer.name) + ".png", output::previewOf(layer), written,
                          error)) {
            return false;
        }
    }
    return writePicture(base + ".contact.png", output::contactSheet(layers), written, error);
}

} // namespace vorn::cli
