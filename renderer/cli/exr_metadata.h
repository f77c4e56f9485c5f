// What the EXR file says about its render: the software, the scene file, the
// samples per pixel, the render time and the camera's matrices (world to
// camera, and world to normalised device coordinates, where the image spans
// -1 to 1 in x and y and the clip range -1 to 1 in z).
#pragma once

#include "exr_writer.h"
#include "render_loop.h"
#include "traced_scene.h"

#include <string>

namespace vorn::cli {

output::ExrMetadata exrMetadata(const host::TracedScene& scene, const host::RenderedImage& image,
                                int samplesPerPixel, const std::string& sceneFile);

} // namespace vorn::cli
