// vornrender SCENE.json -o OUTDIR: loads the shader library and the stand-ins,
// reads and exports the scene, renders it with progress, writes the images,
// then reports the time, the samples per second and what the host still holds
// (memory blocks and pins, which must be none: listed when any are, or at -v).
#pragma once

#include "message_echo.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace vorn::cli {

struct RenderCommand {
    std::string scene;
    std::string output;
    std::string library;        // the shader library
    std::string standIns;       // the stand-ins for other libraries' shaders
    std::optional<int> threads; // 0: every core
    std::optional<int> samplesPerPixel;
    bool halfFloatColour = false; // the EXR's colour layers as 16-bit floats
    bool keepPartial = false;     // write the images of a render that reported errors
    host::Verbosity verbosity = host::Verbosity::normal;
};

// Exit codes: 0 rendered and clean; 1 the libraries cannot be loaded, the
// output cannot be written, the render reported errors (it stops at the first,
// and writes nothing unless keepPartial), memory ran out, or the host still
// holds memory or pins; 2 a bad scene (one message, nothing written). The
// report of what the host holds follows every loaded library, refused scenes
// included.
int runRenderCommand(const RenderCommand& command, std::ostream& out, std::ostream& err);

} // namespace vorn::cli
