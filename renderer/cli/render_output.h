// The files of a render: one multi-layer OpenEXR file (a layer per buffer,
// named after it), a PNG preview per buffer and a contact sheet of them all.
#pragma once

#include "render_loop.h"

#include <string>
#include <vector>

namespace vorn::cli {

// Creates the directory when needed; the files are named after `stem`. False
// with a message in `error` when a file cannot be written; `written` lists what was.
bool writeRenderOutput(const host::RenderedImage& image, const std::string& directory,
                       const std::string& stem, std::vector<std::string>& written, std::string& error);

} // namespace vorn::cli
