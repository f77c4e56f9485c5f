/*
 * Walks the scene once to list each place that uses a shader instance, as a name, a role and a
 * JSON path, then checks that list against the shaders' declarations and writes call types and
 * light names back into the scene's shaders. Roles are file-level constants compared by address,
 * so two roles with the same call type and results remain distinct. The list's order matters: it
 * decides which misfit is reported first and which use sets a shared instance's call type. The
 * shaders must already have their declarations, and the names used must exist.
 */
#include "shader_roles.h"

#include "quoted_name.h"
#include "scene_error.h"

#include <algorithm>
#include <map>
#include <set>

namespace vorn::scene {

namespace {

// What one place in the scene demands of a shader. The result type must be one of the results
// listed, and a nonzero structBytes also fixes the size of a struct result. Uses point at the
// constants below, so a copy of a role would not compare equal to the original.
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
// Asks for the same call type and result as volumeRole, but is kept apart so that messages name
// the primitive.
const Role primitiveRole{"a volume primitive's shader", miCT_VOLUME, {"color"}};
const Role lensRole{"a lens shader", miCT_MATERIAL, {"color"}};
const Role lightRole{"a light shader", miCT_MATERIAL, {"color"}};
const Role stateRole{"a state shader", miCT_STATE, {"color"}};
// With structBytes left at 0, a struct result of whatever size is accepted here, unlike in the two
// primitive material roles.
const Role displacementRole{"a displacement shader", miCT_MATERIAL, {"scalar", "struct"}};
// The volume engine hands a marched primitive's material a step result of four
// colours, and a primitive integrated in one call its sample stack.
const Role marchedMaterialRole{"the material of a marched volume primitive",
                               miCT_VOLUME,
                               {"struct"},
                               64,
                               "struct { color color; color glow; color matte; color transparency }"};
// A struct result fits here when it is exactly 24 bytes; the 64-byte step result of a marched
// primitive is refused, and the other way round.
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
    // Points at one of the constants above, which outlive the list of uses.
    const Role* role;
    std::string path;
};

// Gives 0, a marching mode, when the parameter is absent or not stored as an integer, so a JSON
// value of 1.0 also counts as 0.
miInteger integrationModeOf(const ShaderSpec& primitive) {
    const auto mode = primitive.parameters.find("integrationMode");
    return mode != primitive.parameters.end() && mode->is_number_integer() ? mode->get<miInteger>() : 0;
}

// The role a volume primitive gives its material's shaders; null for a mode
// the engine integrates not at all.
const Role* primitiveMaterialRole(miInteger mode) {
    if (mode == 0 || mode == 3 || mode == 4) {
        return &marchedMaterialRole;
    }
    return mode == 1 || mode == 2 ? &onceMaterialRole : nullptr;
}

// Works for item types with a material member; items that share a material give one entry.
template <typename Items> std::set<std::string> materialsOf(const Items& items) {
    std::set<std::string> materials;
    for (const auto& item : items) {
        materials.insert(item.material);
    }
    return materials;
}

// Materials the renderer calls itself: those of objects and image sources, and
// those no volume primitive names.
std::set<std::string> materialsTheRendererCalls(const SceneDescription& scene) {
    std::set<std::string> called = materialsOf(scene.objects);
    const std::set<std::string> sources = materialsOf(scene.imageSources);
    const std::set<std::string> volumes = materialsOf(scene.volumes);
    called.insert(sources.begin(), sources.end());
    for (const MaterialSpec& material : scene.materials) {
        // A material that nothing names still gets the ordinary roles and so is still checked. One
        // named just by volumes is left to addPrimitiveMaterialUses. One shared by an object and a
        // volume is in both groups, and its shader then cannot fit both roles in modes 0 to 4, as
        // one wants a colour and the other a struct.
        if (volumes.count(material.name) == 0) {
            called.insert(material.name);
        }
    }
    return called;
}

void add(std::vector<Use>& uses, const std::string& shader, const Role& role, const std::string& path) {
    // An empty name means that the slot is unused, so it makes no use and is not looked up later.
    if (!shader.empty()) {
        uses.push_back({shader, &role, path});
    }
}

// The material's shader and volume take the role its volume primitive gives them.
void addPrimitiveMaterialUses(const SceneDescription& scene,
                              const std::map<std::string, size_t>& materialIndex, std::vector<Use>& uses) {
    std::map<std::string, const ShaderSpec*> shaders;
    for (const ShaderSpec& shader : scene.shaders) {
        shaders.emplace(shader.name, &shader);
    }
    for (const VolumeSpec& volume : scene.volumes) {
        const auto primitive = shaders.find(volume.primitive);
        const auto m = materialIndex.find(volume.material);
        // An unknown primitive or a mode outside 0 to 4 gives a null role, and the volume then
        // adds no use for its material. If just such volumes name the material, its shader and
        // volume slots go unchecked and keep their call types.
        const Role* role = primitive != shaders.end()
                               ? primitiveMaterialRole(integrationModeOf(*primitive->second))
                               : nullptr;
        if (role != nullptr && m != materialIndex.end()) {
            // The path points at the material, not the volume, because that is where the shader is
            // named. Volumes that share a material repeat its uses, which changes nothing when
            // their modes agree.
            const std::string path = "/materials/" + std::to_string(m->second) + "/";
            add(uses, scene.materials[m->second].shader, *role, path + "shader");
            add(uses, scene.materials[m->second].volume, *role, path + "volume");
        }
    }
}

void addMaterialUses(const SceneDescription& scene, std::vector<Use>& uses) {
    const std::set<std::string> calledByRenderer = materialsTheRendererCalls(scene);
    std::map<std::string, size_t> materialIndex;
    for (size_t m = 0; m < scene.materials.size(); ++m) {
        const MaterialSpec& material = scene.materials[m];
        // The index serves the pass over the volumes after this loop, so it has to cover the whole
        // material list before addPrimitiveMaterialUses runs.
        materialIndex.emplace(material.name, m);
        const std::string path = "/materials/" + std::to_string(m) + "/";
        if (calledByRenderer.count(material.name) != 0) {
            add(uses, material.shader, materialRole, path + "shader");
            add(uses, material.volume, volumeRole, path + "volume");
        }
        // These three slots have the same role whoever calls the material, so they stand outside
        // the condition above.
        add(uses, material.shadow, shadowRole, path + "shadow");
        add(uses, material.environment, environmentRole, path + "environment");
        add(uses, material.displacement, displacementRole, path + "displacement");
    }
    addPrimitiveMaterialUses(scene, materialIndex, uses);
}

// Collects the uses in a fixed order: state shaders, camera, materials, lights, then volume
// primitives. Moving a group changes which error a scene gets first and can change the call type
// of an instance used in several roles.
std::vector<Use> usesOf(const SceneDescription& scene) {
    std::vector<Use> uses;
    for (size_t k = 0; k < scene.options.stateShaders.size(); ++k) {
        add(uses, scene.options.stateShaders[k], stateRole, "/options/stateShaders/" + std::to_string(k));
    }
    add(uses, scene.camera.lens, lensRole, "/camera/lens");
    add(uses, scene.camera.environment, environmentRole, "/camera/environment");
    add(uses, scene.camera.volume, volumeRole, "/camera/volume");
    addMaterialUses(scene, uses);
    for (size_t l = 0; l < scene.lights.size(); ++l) {
        add(uses, scene.lights[l].shader, lightRole, "/lights/" + std::to_string(l) + "/shader");
    }
    for (size_t v = 0; v < scene.volumes.size(); ++v) {
        add(uses, scene.volumes[v].primitive, primitiveRole, "/volumes/" + std::to_string(v) + "/primitive");
    }
    return uses;
}

// The scene's shader instances by name (every use names one: the reader checked).
std::map<std::string, ShaderSpec*> shadersByName(std::vector<ShaderSpec>& shaders) {
    // The pointers lead into the given vector, so it must not grow or shrink while the map is in
    // use.
    std::map<std::string, ShaderSpec*> byName;
    for (ShaderSpec& shader : shaders) {
        byName.emplace(shader.name, &shader);
    }
    return byName;
}

std::string acceptedResults(const Role& role) {
    std::string text;
    for (const std::string& result : role.results) {
        // For the displacement role this gives "scalar or struct"; for a role with a fixed size
        // the word struct is replaced by the structure's description.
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
    // The size counts just for struct results of roles that fix one: a 24-byte struct passes for
    // onceMaterialRole and fails for marchedMaterialRole.
    return declaration.result != "struct" || role.structBytes == 0 ||
           declaration.resultSize == role.structBytes;
}

std::string described(const ShaderSpec& shader) {
    // The parenthesis stays open on purpose: checkRole either adds the result type before closing
    // it or closes it at once.
    return "the shader instance " + host::quotedName(shader.name) + " (" + shader.exportName;
}

// Tests the result type first, then the exports tied to a single role. The declaration is
// dereferenced without a test, so it must not be null.
void checkRole(const Use& use, const ShaderSpec& shader) {
    if (!fits(*use.role, *shader.declaration)) {
        throw SceneError(use.path, described(shader) + ", result " + shader.declaration->result +
                                       ") cannot be " + use.role->name + ", which takes a " +
                                       acceptedResults(*use.role) + " result");
    }
    const auto only = onlyRoleOf.find(shader.exportName);
    // Compares addresses, not call types: the lens and material roles share miCT_MATERIAL, yet the
    // frame-buffer lens is refused as a material's shader.
    if (only != onlyRoleOf.end() && only->second != use.role) {
        throw SceneError(use.path, described(shader) + ") works only as " + only->second->name + ", not as " +
                                       use.role->name);
    }
}

// An instance that runs as a state shader answers state opcodes only.
void checkStateShaderUses(const std::vector<Use>& uses) {
    // The names are gathered in a pass of their own, so that the conflict is found wherever the
    // state use stands in the list. The error carries the path of the other use.
    std::set<std::string> stateShaders;
    for (const Use& use : uses) {
        if (use.role == &stateRole) {
            stateShaders.insert(use.shader);
        }
    }
    for (const Use& use : uses) {
        if (use.role != &stateRole && stateShaders.count(use.shader) != 0) {
            throw SceneError(use.path, "the shader instance " + host::quotedName(use.shader) +
                                           " is a state shader and cannot also be " + use.role->name);
        }
    }
}

} // namespace

void applyShaderRoles(SceneDescription& scene) {
    const std::vector<Use> uses = usesOf(scene);
    // Runs before the loop below changes call types, so a conflict with a state shader is reported
    // ahead of a misfit found by checkRole.
    checkStateShaderUses(uses);
    const std::map<std::string, ShaderSpec*> shaders = shadersByName(scene.shaders);
    for (const Use& use : uses) {
        ShaderSpec& shader = *shaders.at(use.shader);
        checkRole(use, shader);
        // Once the type is no longer miCT_MATERIAL it stays. An instance used as a lens, then a
        // shadow shader, then a volume shader keeps miCT_MATERIAL after the first use, takes
        // miCT_SHADOW at the second and ignores the third.
        if (shader.callType == miCT_MATERIAL) {
            shader.callType = use.role->callType;
        }
    }
    for (size_t l = 0; l < scene.lights.size(); ++l) {
        ShaderSpec& shader = *shaders.at(scene.lights[l].shader);
        // A shader shared by several lights keeps the name of the first in scene order. Each light
        // must name an existing shader here, since the lookup throws for a missing one.
        if (shader.light.empty()) {
            shader.light = scene.lights[l].name;
        }
    }
}

} // namespace vorn::scene
