// The files of a render: one multi-layer OpenEXR file (a layer per buffer,
// named after it), a PNG preview per buffer and a contact sheet of them all.
// The directory and the names are checked before the render; every file is
// written under a hidden temporary name and renamed into place only once all
// of them are written, so a failed run leaves none behind.
#pragma once

#include "render_loop.h"

#include <iosfwd>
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

// Writes the files; false with a message in `error` (and no file written)
// when one cannot be written. Previews an earlier render of the scene left,
// which this one does not write, are named on `err`.
bool writeRenderOutput(const host::RenderedImage& image, const RenderFiles& files, std::string& error,
                       std::ostream& err);

} // namespace vorn::cli
