/*
 * Reads the scene's volumes, resolves the shader and material each one names, and refuses
 * placements too far out for ray arithmetic. The distance check needs both the primitive's
 * parameters and the finished transform, so it runs after they are read. The shader list must
 * therefore be complete before the volumes are read.
 */
#include "volume_reader.h"

#include "object_reader.h"
#include "pass_mask_reader.h"
#include "transform_reader.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace vorn::scene {

namespace {

void checkStandsAlone(const JsonNode& node, const std::string& primitive,
                      const std::vector<ShaderSpec>& shaders) {
    for (const ShaderSpec& shader : shaders) {
        // Looks at the primitive's own dependency list, which has to be empty.
        if (shader.name == primitive && !shader.dependencies.empty()) {
            node.fail("the primitive shader \"" + primitive +
                      "\" may not connect to or name other shader instances");
        }
    }
}

// World coordinates a volume may reach: the ray arithmetic (squared lengths,
// the tracer's single-precision rays) stays finite well within this.
constexpr double farthestCoordinate = 1e15;

// The largest object-space distance from the origin the primitive's
// parameters give: its corners, radius, slab planes or cone size and opening.
double extentOf(const ShaderSpec& primitive) {
    double extent = 0.0;
    const auto widen = [&](const nlohmann::json& value) {
        // Takes a number or the numbers of an array by magnitude. A missing key arrives as null
        // and adds nothing.
        if (value.is_number()) {
            extent = std::max(extent, std::fabs(value.get<double>()));
        }
        for (const nlohmann::json& element : value.is_array() ? value : nlohmann::json::array()) {
            extent = std::max(extent, element.is_number() ? std::fabs(element.get<double>()) : 0.0);
        }
    };
    for (const char* key : {"corner", "opposite", "radius", "zMin", "zMax", "size"}) {
        widen(primitive.parameters.value(key, nlohmann::json()));
    }
    const double angle = primitive.parameters.value("angle", 0.0);
    const double size = primitive.parameters.value("size", 0.0);
    // The angle is the full opening in radians, so half of it gives the radius at distance size:
    // size 2 with an angle of about 1.571 gives 2.
    return std::max(extent, std::fabs(size * std::tan(0.5 * angle)));
}

// Refuses a volume whose box of that extent, placed in the world, reaches
// beyond the coordinates rays can be cast through.
void checkReach(const JsonNode& node, const ShaderSpec& primitive, const Transform& transform) {
    const double e = extentOf(primitive);
    const miScalar* M = transform.toWorld;
    double reach = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the corner number pick the signs: corner 5 is (e, -e, e).
        const double p[3] = {corner & 1 ? e : -e, corner & 2 ? e : -e, corner & 4 ? e : -e};
        for (int j = 0; j < 3; ++j) {
            // Row-vector product with the translation added: a radius of 2 moved by 10 along x
            // reaches 12.
            const double c = p[0] * M[j] + p[1] * M[4 + j] + p[2] * M[8 + j] + M[12 + j];
            // A NaN would lose each comparison in std::max and vanish, so it is turned into
            // infinity, which later corners cannot lower.
            reach = std::isnan(c) ? HUGE_VAL : std::max(reach, std::fabs(c));
        }
    }
    if (!(reach <= farthestCoordinate)) {
        std::ostringstream text;
        text << "the volume reaches " << reach << " from the world's origin, beyond the "
             << farthestCoordinate << " that rays can be traced to";
        node.fail(text.str());
    }
}

const ShaderSpec& shaderNamed(const std::vector<ShaderSpec>& shaders, const std::string& name) {
    // The result is dereferenced without a test for the end, so the name must be in the list;
    // readVolume resolves it against the scene's shader names first. The reference is into the
    // given vector.
    return *std::find_if(shaders.begin(), shaders.end(), [&](const ShaderSpec& s) { return s.name == name; });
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
    // Comes after the reference and the transform are read, as it uses both. The failure is
    // reported on the whole volume, since shader and placement together cause it.
    checkReach(node, shaderNamed(shaders, volume.primitive), volume.transform);
    volume.visible = readVisibility(node.find("visible"));
    volume.passMask = readPassMask(node, names.frameBuffers);
    return volume;
}

} // namespace

std::vector<VolumeSpec> readVolumes(const std::optional<JsonNode>& node, const SceneNames& names,
                                    const std::vector<ShaderSpec>& shaders) {
    // Stays empty when the scene has no such key; otherwise the volumes keep their order in the
    // file.
    std::vector<VolumeSpec> volumes;
    if (node) {
        for (const JsonNode& element : node->elements()) {
            volumes.push_back(readVolume(element, names, shaders));
        }
    }
    return volumes;
}

} // namespace vorn::scene
