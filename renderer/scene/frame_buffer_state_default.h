// The frame-buffer state shader a scene with passes gets by default. The
// passes are only filled while the shader library's keloFrameBufferState runs
// as a state shader; the host application installs it whenever it exports
// frame buffers, so a scene that lists passes without it gets one, first among
// its state shaders.
#pragma once

#include "scene_description.h"
#include "shader_reader.h"

namespace vorn::scene {

// Adds the instance when the scene has passes, none of its state shaders is
// one, and a loaded library declares it.
void addFrameBufferStateShader(SceneDescription& scene, const DeclarationLookup& declarations);

} // namespace vorn::scene
