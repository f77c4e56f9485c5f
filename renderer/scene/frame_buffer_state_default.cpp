/*
 * Completes a scene's shader list with a state shader instance when its passes need one. An
 * instance is recognised by looking up its name among the scene's shaders and comparing the export
 * name, so a user's own instance counts under any name. A second call adds nothing, since it finds
 * the instance the first one made.
 */
#include "frame_buffer_state_default.h"

#include <algorithm>

namespace vorn::scene {

namespace {

constexpr const char* stateShader = "keloFrameBufferState";

bool isFrameBufferState(const SceneDescription& scene, const std::string& instance) {
    return std::any_of(scene.shaders.begin(), scene.shaders.end(), [&](const ShaderSpec& spec) {
        return spec.name == instance && spec.exportName == stateShader;
    });
}

// A name no instance of the scene has.
std::string freeName(const SceneDescription& scene) {
    std::string name = "frameBufferState (by default)";
    const auto taken = [&](const std::string& candidate) {
        return std::any_of(scene.shaders.begin(), scene.shaders.end(),
                           [&](const ShaderSpec& spec) { return spec.name == candidate; });
    };
    // With the plain name taken, the next candidate is "frameBufferState (by default 2)", then 3
    // and so on, until one is unused.
    for (int k = 2; taken(name); ++k) {
        name = "frameBufferState (by default " + std::to_string(k) + ")";
    }
    return name;
}

} // namespace

void addFrameBufferStateShader(SceneDescription& scene, const DeclarationLookup& declarations) {
    const std::vector<std::string>& states = scene.options.stateShaders;
    const bool present = std::any_of(states.begin(), states.end(), [&](const std::string& name) {
        return isFrameBufferState(scene, name);
    });
    const host::ShaderDeclaration* declaration = declarations(stateShader);
    // Without a declaration the scene is left as it was, and no error is raised here.
    if (scene.camera.passes.empty() || present || declaration == nullptr) {
        return;
    }
    ShaderSpec spec;
    spec.name = freeName(scene);
    spec.exportName = stateShader;
    spec.declaration = declaration;
    spec.instancePath = "/options/stateShaders";
    spec.path = "/options/stateShaders";
    spec.callType = miCT_STATE;
    scene.shaders.push_back(spec);
    // The option list holds names, so the instance must also be in scene.shaders under the same
    // name.
    scene.options.stateShaders.insert(scene.options.stateShaders.begin(), spec.name);
}

} // namespace vorn::scene
