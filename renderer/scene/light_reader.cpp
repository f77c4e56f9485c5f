/*
 * Reads one light into a LightSpec: names and references first, then the kind, the transform and
 * the optional area and bounds. The kind has to be known before the bounds, which only one kind
 * accepts. Defaults are filled in here, so a light with few keys still gets a kind, a direction
 * and a box.
 */
#include "light_reader.h"

#include "checked_values.h"
#include "pass_mask_reader.h"
#include "user_data_reader.h"

namespace vorn::scene {

namespace {

constexpr long long mostAreaSamples = 1024;

void readArea(const JsonNode& node, const SceneNames& names, LightSpec& spec) {
    // The list covers the keys of all shapes together; each branch below then requires the ones
    // its shape uses.
    node.allowOnly({"shape", "edgeU", "edgeV", "normal", "radius", "length", "object", "samples", "visible"});
    miLight& light = spec.shape;
    const JsonNode shape = node.require("shape");
    const std::string kind = shape.string();
    // Without the key a light takes 4 samples; a given count must lie in 1 to 1024.
    light.samples = static_cast<miInteger>(node.integer("samples", 1, mostAreaSamples, 4));
    light.visible = node.boolean("visible", false) ? miTRUE : miFALSE;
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
    } else if (kind == "cylinder") {
        light.areaKind = miLIGHT_AREA_CYLINDER;
        light.radius = positiveLength(node.require("radius"));
        light.length = positiveLength(node.require("length"));
    } else if (kind == "object") {
        light.areaKind = miLIGHT_AREA_OBJECT;
        // The shape is kept as a reference to another object, so no dimensions are read for it.
        spec.shapeObject = SceneNames::reference(node.require("object"), names.objects, "object");
        if (light.visible) {
            // This require() cannot fail: `visible` is false by default, so a true value means the
            // key is there. It is used to put the fault at that key.
            node.require("visible").fail("an object shape is seen as its object, not as a visible light");
        }
    } else {
        shape.fail(
            "the area shape is \"rectangle\", \"disc\", \"sphere\", \"cylinder\" or \"object\", not \"" +
            kind + "\"");
    }
}

// A volume light's light-space box; the unit box around its origin by default.
void readBounds(const std::optional<JsonNode>& node, miLight& light) {
    // Set before the early return, so every light read gets a box, whatever its kind.
    light.boundsMin = {-1.0f, -1.0f, -1.0f};
    light.boundsMax = {1.0f, 1.0f, 1.0f};
    if (!node) {
        return;
    }
    node->allowOnly({"min", "max"});
    light.boundsMin = node->require("min").vector();
    light.boundsMax = node->require("max").vector();
    // Strict on each axis, so a flat box is refused: min z 0 with max z 0 fails.
    if (!(light.boundsMin.x < light.boundsMax.x && light.boundsMin.y < light.boundsMax.y &&
          light.boundsMin.z < light.boundsMax.z)) {
        node->fail("the bounds' min lies below their max on every axis");
    }
}

// Maps the kind to its number: 0 point, 1 directional, 2 spot, 3 volume.
miInteger lightKind(const std::optional<JsonNode>& node) {
    const std::string kind = node ? node->string() : "point";
    if (kind == "point") {
        return 0;
    }
    if (kind == "directional") {
        return 1;
    }
    if (kind == "volume") {
        return 3;
    }
    if (kind != "spot") {
        // The node exists here, since a missing one counts as "point" and has already returned.
        node->fail("the light kind is \"point\", \"spot\", \"directional\" or \"volume\", not \"" + kind +
                   "\"");
    }
    return 2;
}

} // namespace

LightSpec readLight(const JsonNode& node, const SceneNames& names) {
    node.allowOnly({"name", "shader", "kind", "transform", "area", "bounds", "passMask", "passes", "userData"});
    LightSpec light;
    light.name = node.require("name").name();
    light.shader = SceneNames::reference(node.require("shader"), names.shaders, "shader instance");
    light.kind = lightKind(node.find("kind"));
    light.transform = readTransform(node.find("transform"));
    // Lights point along negative z in light space; the transform is kept separately and not
    // applied here.
    light.shape.direction = {0.0f, 0.0f, -1.0f};
    if (const auto area = node.find("area")) {
        readArea(*area, names, light);
    }
    const auto bounds = node.find("bounds");
    // Tested before readBounds(), which does not look at the kind and would accept a box for any
    // light.
    if (bounds && light.kind != 3) {
        bounds->fail("only a volume light has bounds");
    }
    readBounds(bounds, light.shape);
    light.passMask = readPassMask(node, names.frameBuffers);
    light.userData = readUserData(node.find("userData"));
    return light;
}

} // namespace vorn::scene
