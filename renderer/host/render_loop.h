// The render loop: the image in tiles over a pool of render threads, each
// with its own render context (render state). Per render state the state
// shaders run with opcode 0 first and 1 last; per eye sample with opcode 2,
// then the eye ray through the camera is shaded on a fresh state (or handed to
// the camera's lens shader, which traces it), then opcode 3 with the eye ray's
// result. The frame buffers of each sample and the eye
// ray's colour are averaged over the pixel's samples (a box filter); a label
// buffer takes the label most of the samples carry. With motion on, each eye
// sample has its own time within the shutter, at which its rays meet the scene.
#pragma once

#include "host_api.h"
#include "traced_scene.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn::host {

struct RenderSettings {
    int threads = 1;
    int samplesPerPixel = 1;
    int tileSize = 16;
};

// The name of the layer holding the eye rays' colours.
inline constexpr const char* eyeResultLayer = "rgba";

struct RenderedBuffer {
    std::string name;
    std::vector<float> rgba;      // width * height RGBA pixels, row 0 at the top; empty for labels
    std::vector<uint32_t> labels; // a label buffer's width * height labels, row 0 at the top
    bool holdsLabels = false;
};

struct RenderedImage {
    int width = 0;
    int height = 0;
    std::vector<RenderedBuffer> buffers; // the eye results first, then the camera's frame buffers
    size_t samples = 0;
    double seconds = 0.0;
};

// The layers a render of the scene gives, in order: the eye results, then the camera's frame buffers.
VORN_HOST_API std::vector<std::string> bufferNames(const TracedScene& scene);

// Called from the calling thread while the render threads work.
using RenderProgress = std::function<void(size_t tilesDone, size_t tiles)>;

// The scene's camera must have a resolution of at least one pixel.
VORN_HOST_API RenderedImage render(const TracedScene& scene, const RenderSettings& settings,
                                   const RenderProgress& progress = {});

} // namespace vorn::host
