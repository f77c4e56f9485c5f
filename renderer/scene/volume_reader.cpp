#include "volume_reader.h"

#include "object_reader.h"
#include "transform_reader.h"
#include "pass_mask_reader.h"

namespace vorn::scene {

namespace {

void checkStandsAlone(const JsonNode& node, const std::string& primitive,
                      const std::vector<ShaderSpec>& shaders) {
    for (const ShaderSpec& shader : shaders) {
        if (shader.name == primitive && !shader.dependencies.empty()) {
            node.fail("the primitive shader \"" + primitive +
                      "\" may not connect to or name other shader instances");
        }
    }
}

VolumeSpec readVolume(const JsonNode& node, const SceneNames& names, const std::vector<ShaderSpec>& shaders) {
    node.allowOnly({"name", "primitive", "material", "transform", "visible", "passMask", "passes"});
    VolumeSpec volume;
    volume.name = node.require("name").name();
    const JsonNode primitive = node.require("primitive");
    volume.primitive = SceneNames::reference(primitive, names.shaders, "shader instance");
    checkStandsAlone(primitive, volume.primitive, shaders);
    volume.material = SceneNames::reference(node.require("material"), names.materials, "material");
    volume.transform = readTransform(node.find("transform"));
    volume.visible = readVisibility(node.find("visible"));
    volume.passMask = readPassMask(node, names.frameBuffers);
    return volume;
}

} // namespace

std::vector<VolumeSpec> readVolumes(const std::optional<JsonNode>& node, const SceneNames& names,
                                    const std::vector<ShaderSpec>& shaders) {
    std::vector<VolumeSpec> volumes;
    if (node) {
        for (const JsonNode& element : node->elements()) {
            volumes.push_back(readVolume(element, names, shaders));
        }
    }
    return volumes;
}

} // namespace vorn::scene
