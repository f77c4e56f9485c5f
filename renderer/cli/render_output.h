// The files of a render: one multi-layer OpenEXR file (a layer per buffer,
// named after it), a PNG preview per buffer and a contact sheet of them all.
// The directory and the names are checked before the render; every file is
// written under a temporary name and renamed into place only once all of them
// are written, so a failed run leaves none behind.
#pragma once

#include "exr_writer.h"
#include "render_loop.h"

#include <map>
#include <string>
#include <vector>

namespace vorn::cli {

// The paths of the files of a render with these layers.
std::vector<std::string> renderOutputFiles(const std::string& directory, const std::string& stem,
                                           const std::vector<std::string>& layers);

// Creates the directory when needed; false with a message in `error` when it
// cannot be written or a file's path is taken by something other than a file.
bool prepareRenderOutput(const std::string& directory, const std::vector<std::string>& files,
                         std::string& error);

struct OutputSettings {
    output::ExrOptions exr; // its threads also write the previews
    std::map<std::string, std::string>
        layerChannels; // per layer the channels of output::ImageLayer, "RGBA" when none
};

// Writes the files renderOutputFiles names; false with a message in `error`
// (and no file written) when one cannot be written. The first layer is the
// EXR file's main image.
bool writeRenderOutput(const host::RenderedImage& image, const std::vector<std::string>& files,
                       const OutputSettings& settings, std::string& error);

} // namespace vorn::cli
