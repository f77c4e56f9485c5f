// The files of a render: one multi-layer OpenEXR file (a layer per buffer,
// named after it), a PNG preview per buffer and a contact sheet of them all.
// The directory and the names are checked before the render; every file is
// written under a hidden temporary name and renamed into place only once all
// of them are written, so a failed run leaves none behind.
#pragma once

#include "exr_writer.h"
#include "render_loop.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace vorn::cli {

struct RenderFiles {
    std::string directory;
    std::string stem; // the scene file's name without its extension
    std::vector<std::string> paths;
    bool madeDirectory = false; // by prepareRenderOutput
};

// The files of a render of the scene `stem` with these layers.
RenderFiles renderOutputFiles(const std::string& directory, const std::string& stem,
                              const std::vector<std::string>& layers);

// Creates the directory when needed; false with the cause in `error` when it
// cannot be written, a file's path is taken by something other than a file or
// a name is too long for it.
bool prepareRenderOutput(RenderFiles& files, std::string& error);

// Removes the directory prepareRenderOutput made when nothing was written into it.
void removeUnwrittenDirectory(const RenderFiles& files);

struct OutputSettings {
    output::ExrOptions exr; // its threads also write the previews
    std::map<std::string, std::string>
        layerChannels; // per layer the channels of output::ImageLayer, "RGBA" when none
};

// Writes the files from the image's pixels, which it takes over; false with
// a message in `error` (and no file written) when one cannot be written. The
// first layer is the EXR file's main image.
// Previews an earlier render of the scene left, which this one does not
// write, are named on `err`.
bool writeRenderOutput(host::RenderedImage image, const RenderFiles& files, const OutputSettings& settings,
                       std::string& error, std::ostream& err);

} // namespace vorn::cli
