#include "shader_roles.h"

#include "quoted_name.h"
#include "scene_error.h"

#include <algorithm>
#include <map>

namespace vorn::scene {

namespace {

struct Role {
    const char* name;
    miInteger callType;
    std::vector<std::string> results; // the declared result types the role accepts
    size_t structBytes = 0;           // for a "struct" result: its size, 0 for any
    const char* structText = "";      // that structure, for messages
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
// The volume engine hands a marched primitive's material a step result of four
// colours, and a primitive integrated in one call its sample stack.
const Role marchedMaterialRole{"the material of a marched volume primitive",
                               miCT_VOLUME,
                               {"struct"},
                               64,
                               "struct { color color; color glow; color matte; color transparency }"};
const Role onceMaterialRole{
    "the material of a volume primitive integrated in one call", miCT_VOLUME, {"struct"}, 24, "sample stack"};

// Shaders that only work in one role: the frame-buffer lens traces the eye ray
// (anywhere else it calls itself without end) and the frame-buffer state
// shader answers only state opcodes.
const std::map<std::string, const Role*> onlyRoleOf = {{"keloFrameBufferLens", &lensRole},
                                                       {"keloFrameBufferState", &stateRole}};

// One use of a shader instance in a role, at a JSON path.
struct Use {
    std::string shader;
    const Role* role;
    std::string path;
};

miInteger integrationModeOf(const SceneDescription& scene, const std::string& primitive) {
    for (const ShaderSpec& shader : scene.shaders) {
        if (shader.name == primitive) {
            const auto mode = shader.parameters.find("integrationMode");
            return mode != shader.parameters.end() && mode->is_number_integer() ? mode->get<miInteger>() : 0;
        }
    }
    return 0;
}

// The role a volume primitive gives its material's shaders; null for a mode
// the engine integrates not at all.
const Role* primitiveMaterialRole(miInteger mode) {
    if (mode == 0 || mode == 3 || mode == 4) {
        return &marchedMaterialRole;
    }
    return mode == 1 || mode == 2 ? &onceMaterialRole : nullptr;
}

// Materials the renderer calls itself: those of objects and image sources, and
// those no volume primitive names.
bool renderedByTheRenderer(const SceneDescription& scene, const std::string& material) {
    const auto named = [&](const auto& items) {
        return std::any_of(items.begin(), items.end(),
                           [&](const auto& item) { return item.material == material; });
    };
    return named(scene.objects) || named(scene.imageSources) || !named(scene.volumes);
}

void addMaterialUses(const SceneDescription& scene, std::vector<Use>& uses) {
    const auto add = [&](const std::string& shader, const Role& role, const std::string& path) {
        if (!shader.empty()) {
            uses.push_back({shader, &role, path});
        }
    };
    for (size_t m = 0; m < scene.materials.size(); ++m) {
        const MaterialSpec& material = scene.materials[m];
        const std::string path = "/materials/" + std::to_string(m) + "/";
        if (renderedByTheRenderer(scene, material.name)) {
            add(material.shader, materialRole, path + "shader");
            add(material.volume, volumeRole, path + "volume");
        }
        add(material.shadow, shadowRole, path + "shadow");
        add(material.environment, environmentRole, path + "environment");
        add(material.displacement, displacementRole, path + "displacement");
    }
    for (size_t v = 0; v < scene.volumes.size(); ++v) {
        const Role* role = primitiveMaterialRole(integrationModeOf(scene, scene.volumes[v].primitive));
        const auto material =
            std::find_if(scene.materials.begin(), scene.materials.end(),
                         [&](const MaterialSpec& m) { return m.name == scene.volumes[v].material; });
        if (role != nullptr && material != scene.materials.end()) {
            const std::string path = "/materials/" + std::to_string(material - scene.materials.begin()) + "/";
            add(material->shader, *role, path + "shader");
            add(material->volume, *role, path + "volume");
        }
    }
}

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
    addMaterialUses(scene, uses);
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
        text += (text.empty() ? "" : " or ") +
                (result == "struct" && role.structBytes != 0 ? role.structText : result);
    }
    return text;
}

bool fits(const Role& role, const host::ShaderDeclaration& declaration) {
    const std::vector<std::string>& accepted = role.results;
    if (std::find(accepted.begin(), accepted.end(), declaration.result) == accepted.end()) {
        return false;
    }
    return declaration.result != "struct" || role.structBytes == 0 ||
           declaration.resultSize == role.structBytes;
}

std::string described(const ShaderSpec& shader) {
    return "the shader instance " + host::quotedName(shader.name) + " (" + shader.exportName;
}

void checkRole(const Use& use, const ShaderSpec& shader) {
    if (!fits(*use.role, *shader.declaration)) {
        throw SceneError(use.path, described(shader) + ", result " + shader.declaration->result +
                                       ") cannot be " + use.role->name + ", which takes a " +
                                       acceptedResults(*use.role) + " result");
    }
    const auto only = onlyRoleOf.find(shader.exportName);
    if (only != onlyRoleOf.end() && only->second != use.role) {
        throw SceneError(use.path, described(shader) + ") works only as " + only->second->name + ", not as " +
                                       use.role->name);
    }
}

// An instance that runs as a state shader answers state opcodes only.
void checkStateShaderUses(const std::vector<Use>& uses) {
    for (const Use& use : uses) {
        const bool alsoState = std::any_of(uses.begin(), uses.end(), [&](const Use& other) {
            return other.role == &stateRole && other.shader == use.shader;
        });
        if (use.role != &stateRole && alsoState) {
            throw SceneError(use.path, "the shader instance " + host::quotedName(use.shader) +
                                           " is a state shader and cannot also be " + use.role->name);
        }
    }
}

} // namespace

void applyShaderRoles(SceneDescription& scene) {
    const std::vector<Use> uses = usesOf(scene);
    checkStateShaderUses(uses);
    for (const Use& use : uses) {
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
