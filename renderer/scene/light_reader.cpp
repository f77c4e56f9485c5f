#include "light_reader.h"

#include "checked_values.h"
#include "user_data_reader.h"

namespace vorn::scene {

namespace {

constexpr long long mostAreaSamples = 1024;

void readArea(const JsonNode& node, miLight& light) {
    node.allowOnly({"shape", "edgeU", "edgeV", "normal", "radius", "samples"});
    const JsonNode shape = node.require("shape");
    const std::string kind = shape.string();
    light.samples = static_cast<miInteger>(node.integer("samples", 1, mostAreaSamples, 4));
    if (kind == "rectangle") {
        light.areaKind = miLIGHT_AREA_RECTANGLE;
        light.edgeU = direction(node.require("edgeU"));
        light.edgeV = direction(node.require("edgeV"));
    } else if (kind == "disc") {
        light.areaKind = miLIGHT_AREA_DISC;
        light.discNormal = direction(node.require("normal"));
        light.radius = positiveLength(node.require("radius"));
    } else if (kind == "sphere") {
        light.areaKind = miLIGHT_AREA_SPHERE;
        light.radius = positiveLength(node.require("radius"));
    } else {
        shape.fail("the area shape is \"rectangle\", \"disc\" or \"sphere\", not \"" + kind + "\"");
    }
}

miInteger lightKind(const std::optional<JsonNode>& node) {
    const std::string kind = node ? node->string() : "point";
    if (kind == "point") {
        return 0;
    }
    if (kind == "directional") {
        return 1;
    }
    if (kind != "spot") {
        node->fail("the light kind is \"point\", \"spot\" or \"directional\", not \"" + kind + "\"");
    }
    return 2;
}

} // namespace

LightSpec readLight(const JsonNode& node, const SceneNames& names) {
    node.allowOnly({"name", "shader", "kind", "transform", "area", "passMask", "userData"});
    LightSpec light;
    light.name = node.require("name").name();
    light.shader = SceneNames::reference(node.require("shader"), names.shaders, "shader instance");
    light.kind = lightKind(node.find("kind"));
    light.transform = readTransform(node.find("transform"));
    light.shape.direction = {0.0f, 0.0f, -1.0f};
    if (const auto area = node.find("area")) {
        readArea(*area, light.shape);
    }
    light.passMask = readPassMask(node.find("passMask"));
    light.userData = readUserData(node.find("userData"));
    return light;
}

} // namespace vorn::scene
