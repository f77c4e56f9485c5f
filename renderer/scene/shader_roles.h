// The roles a scene gives its shader instances: a material's shader, shadow,
// environment and volume shader, the camera's lens and environment, a light's
// shader and the state shaders. The renderer hands each role a colour to
// write, so a role takes only shaders whose declared result is a colour; a
// shader with a larger result (a surface record) would write past it.
#pragma once

#include "scene_description.h"

namespace vorn::scene {

// Throws a SceneError naming the first use whose shader does not fit its role.
// Then gives each shader the call type of its first use other than as a
// material (its init sees it).
void applyShaderRoles(SceneDescription& scene);

} // namespace vorn::scene
