// The host application's scene export: it turns a checked scene into the
// renderer's database (the options, the camera with its frame-buffer
// collection and FrameBufferData, the shader instances through their life
// cycle, materials, lights and object instances with their pass masks and
// user data) and into the traced scene the render loop renders.
#pragma once

#include "host.h"
#include "render_loop.h"
#include "scene_description.h"
#include "traced_scene.h"

#include <map>
#include <memory>
#include <string>

namespace vorn::scene {

struct ExportedScene {
    std::unique_ptr<host::TracedScene> traced;
    host::RenderSettings settings;
    std::map<std::string, std::string> layerChannels; // the camera's, per frame buffer
};

// The library (and the stand-ins) must be bound to the host already.
ExportedScene exportScene(const SceneDescription& scene, host::Host& host);

} // namespace vorn::scene
