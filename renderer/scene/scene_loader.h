// Loads a scene file into the renderer: reads and checks all of it first, then
// exports it. A bad scene gives one message, "FILE: PATH: what is wrong",
// before anything is exported.
#pragma once

#include "host.h"
#include "scene_export.h"
#include "scene_reader.h"

#include <string>

namespace vorn::scene {

// The shader libraries must be bound to the host. False with the message in `error`.
bool loadScene(const std::string& file, const SceneOverrides& overrides, host::Host& host,
               ExportedScene& scene, std::string& error);

} // namespace vorn::scene
