/*
 * Freezes the host's database, shaders and frame buffers on construction and unfreezes them on
 * destruction, even when rendering throws.
 */
#include "scene_freeze.h"

#include "host.h"

namespace vorn::host {

SceneFreeze::SceneFreeze(Host& host) : host_(host) {
    setFrozen(true);
}

SceneFreeze::~SceneFreeze() {
    setFrozen(false);
}

void SceneFreeze::setFrozen(bool frozen) {
    host_.database().setFrozen(frozen);
    host_.shaders().setFrozen(frozen);
    host_.frameBuffers().setFrozen(frozen);
}

} // namespace vorn::host
