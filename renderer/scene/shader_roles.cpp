#include "shader_roles.h"

#include "scene_error.h"

#include <algorithm>

namespace vorn::scene {

namespace {

struct Role {
    const char* name;
    miInteger callType;
    std::vector<std::string> results; // the declared result types the role accepts
};

const Role materialRole{"a material's shader", miCT_MATERIAL, {"color"}};
const Role shadowRole{"a shadow shader", miCT_SHADOW, {"color"}};
const Role environmentRole{"an environment shader", miCT_ENVIRONMENT, {"color"}};
const Role volumeRole{"a volume shader", miCT_VOLUME, {"color"}};
const Role primitiveRole{"a volume primitive's shader", miCT_VOLUME, {"color"}};
const Role lensRole{"a lens shader", miCT_MATERIAL, {"color"}};
const Role lightRole{"a light shader", miCT_MATERIAL, {"color"}};
const Role stateRole{"a state shader", miCT_STATE, {"color"}};
const Role displacementRole{"a displacement shader", miCT_MATERIAL, {"scalar", "struct"}};

// One use of a shader instance in a role, at a JSON path.
struct Use {
    std::string shader;
    const Role* role;
    std::string path;
};

std::vector<Use> usesOf(const SceneDescription& scene) {
    std::vector<Use> uses;
    const auto add = [&](const std::string& shader, const Role& role, const std::string& path) {
        if (!shader.empty()) {
            uses.push_back({shader, &role, path});
        }
    };
    for (size_t k = 0; k < scene.options.stateShaders.size(); ++k) {
        add(scene.options.stateShaders[k], stateRole, "/options/stateShaders/" + std::to_string(k));
    }
    add(scene.camera.lens, lensRole, "/camera/lens");
    add(scene.camera.environment, environmentRole, "/camera/environment");
    add(scene.camera.volume, volumeRole, "/camera/volume");
    for (size_t m = 0; m < scene.materials.size(); ++m) {
        const MaterialSpec& material = scene.materials[m];
        const std::string path = "/materials/" + std::to_string(m) + "/";
        add(material.shader, materialRole, path + "shader");
        add(material.shadow, shadowRole, path + "shadow");
        add(material.environment, environmentRole, path + "environment");
        add(material.volume, volumeRole, path + "volume");
        add(material.displacement, displacementRole, path + "displacement");
    }
    for (size_t l = 0; l < scene.lights.size(); ++l) {
        add(scene.lights[l].shader, lightRole, "/lights/" + std::to_string(l) + "/shader");
    }
    for (size_t v = 0; v < scene.volumes.size(); ++v) {
        add(scene.volumes[v].primitive, primitiveRole, "/volumes/" + std::to_string(v) + "/primitive");
    }
    return uses;
}

ShaderSpec& shaderNamed(std::vector<ShaderSpec>& shaders, const std::string& name) {
    return *std::find_if(shaders.begin(), shaders.end(),
                         [&](const ShaderSpec& shader) { return shader.name == name; });
}

std::string acceptedResults(const Role& role) {
    std::string text;
    for (const std::string& result : role.results) {
        text += (text.empty() ? "" : " or ") + result;
    }
    return text;
}

void checkRole(const Use& use, const ShaderSpec& shader) {
    const std::vector<std::string>& accepted = use.role->results;
    const std::string& result = shader.declaration->result;
    if (std::find(accepted.begin(), accepted.end(), result) == accepted.end()) {
        throw SceneError(use.path, "the shader instance \"" + shader.name + "\" (" + shader.exportName +
                                       ", result " + result + ") cannot be " + use.role->name +
                                       ", which takes a " + acceptedResults(*use.role) + " result");
    }
}

} // namespace

void applyShaderRoles(SceneDescription& scene) {
    for (const Use& use : usesOf(scene)) {
        ShaderSpec& shader = shaderNamed(scene.shaders, use.shader);
        checkRole(use, shader);
        if (shader.callType == miCT_MATERIAL) {
            shader.callType = use.role->callType;
        }
    }
    for (size_t l = 0; l < scene.lights.size(); ++l) {
        ShaderSpec& shader = shaderNamed(scene.shaders, scene.lights[l].shader);
        if (shader.light.empty()) {
            shader.light = scene.lights[l].name;
        }
    }
}

} // namespace vorn::scene
