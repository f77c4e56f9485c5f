/*
 * Builds an ObjectSpec from one object of the scene. readObject checks the keys, has readShape
 * fill in the one shape the object must have, then resolves materials and lights by name through
 * SceneNames and reads the remaining settings. Mesh nodes go through the MeshFiles passed in, so
 * objects can share a mesh, while a grid is computed anew for its object and kept as a mesh.
 */
#include "object_reader.h"

#include "checked_values.h"
#include "geometry_bridge.h"
#include "mesh_reader.h"
#include "motion_reader.h"
#include "pass_mask_reader.h"
#include "strand_reader.h"
#include "user_data_reader.h"

#include <climits>

namespace vorn::scene {

namespace {

void readShape(const JsonNode& node, const std::string& directory, MeshFiles& meshes, ObjectSpec& object) {
    // Each has() adds 0 or 1: an object with a sphere and a mesh counts 2, one with no shape 0,
    // and both are refused.
    const int shapes =
        node.has("sphere") + node.has("plane") + node.has("mesh") + node.has("strands") + node.has("grid");
    if (shapes != 1) {
        node.fail("an object needs exactly one of \"sphere\", \"plane\", \"mesh\", \"strands\" and \"grid\"");
    }
    if (const auto sphere = node.find("sphere")) {
        sphere->allowOnly({"center", "radius"});
        object.kind = ShapeKind::sphere;
        object.sphere.center = host::toVec3(sphere->require("center").vector());
        object.sphere.radius = positiveLength(sphere->require("radius"));
    } else if (const auto plane = node.find("plane")) {
        plane->allowOnly({"point", "normal"});
        object.kind = ShapeKind::plane;
        object.plane.point = host::toVec3(plane->require("point").vector());
        // Stored at unit length, so the scene may give a normal of any length: [0, 2, 0] becomes
        // [0, 1, 0].
        object.plane.normal = geometry::normalize(host::toVec3(direction(plane->require("normal"))));
    } else if (const auto strands = node.find("strands")) {
        object.kind = ShapeKind::strands;
        object.strands = readStrands(*strands, directory);
    } else if (const auto grid = node.find("grid")) {
        object.kind = ShapeKind::mesh;
        object.mesh = std::make_shared<const geometry::Mesh>(readGrid(*grid));
    } else {
        // The count above leaves "mesh" as the one shape still possible here.
        object.kind = ShapeKind::mesh;
        object.mesh = meshes.read(node.require("mesh"));
    }
}

} // namespace

host::Visibility readVisibility(const std::optional<JsonNode>& node) {
    // Without the node, or for a key it leaves out, the object is visible to that class of rays.
    host::Visibility visible{true, true, true, true, true};
    if (node) {
        node->allowOnly({"eye", "shadow", "reflection", "refraction", "transparency"});
        // The order is that of the indices of host::Visibility, as keys[c] fills visible[c]; a new
        // ray class needs its key here, in its place, and in allowOnly.
        const char* keys[] = {"eye", "shadow", "reflection", "refraction", "transparency"};
        for (size_t c = 0; c < host::rayClassCount; ++c) {
            visible[c] = node->boolean(keys[c], true);
        }
    }
    return visible;
}

ObjectSpec readObject(const JsonNode& node, const SceneNames& names, const std::string& directory,
                      MeshFiles& meshes) {
    node.allowOnly({"name", "sphere", "plane", "mesh", "strands", "grid", "material", "transform",
                    "motionTransform", "visible", "lights", "passMask", "passes", "label", "userData"});
    ObjectSpec object;
    object.name = node.require("name").name();
    readShape(node, directory, meshes, object);
    object.material = SceneNames::optionalReference(node, "material", names.materials, "material");
    object.transform = readTransform(node.find("transform"));
    object.motionTransform = readMotionTransform(node);
    object.visible = readVisibility(node.find("visible"));
    if (const auto lights = node.find("lights")) {
        // Made even when the list is empty, so that "lights": [] differs from no "lights" key,
        // which leaves the optional unset.
        object.lights.emplace();
        for (const JsonNode& element : lights->elements()) {
            object.lights->push_back(SceneNames::reference(element, names.lights, "light"));
        }
    }
    object.passMask = readPassMask(node, names.frameBuffers);
    // The range asked for ends at UINT_MAX, so the cast to miUint loses nothing; an object without
    // a label gets 0.
    object.label = static_cast<miUint>(node.integer("label", 0, UINT_MAX, 0));
    object.userData = readUserData(node.find("userData"));
    return object;
}

} // namespace vorn::scene
