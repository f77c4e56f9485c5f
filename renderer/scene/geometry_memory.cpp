/*
 * Estimates the memory that a scene's geometry will take and refuses the scene when that exceeds
 * what is available. One check works on the raw JSON, needing nothing but array lengths and grid
 * divisions; the other works on the finished description, where shared meshes, strands, volumes
 * and per-object costs can be counted too. Both add up bytes as doubles, so huge counts can't wrap
 * around, and both end in refuseBeyond.
 */
#include "geometry_memory.h"

#include "scene_error.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace vorn::scene {

namespace {

// Bytes per vertex and per triangle over every copy: the scene's mesh in
// double precision, the renderer's box and the tracer's buffers.
constexpr double bytesPerVertex = 160;
constexpr double bytesPerTriangle = 48;
// A strand point as the scene and the tracer hold it, with its segment.
constexpr double bytesPerStrandPoint = 64;
// An object's records and its instance of a mesh another object holds.
constexpr double bytesPerObject = 4096;
// A volume's primitive and leaf instances, and the names and lists around them.
constexpr double bytesPerVolume = 2 * sizeof(miInstance) + 256;
// A sphere's tessellation (object_boxes.cpp): 33 x 65 vertices, 32 x 64 quads.
constexpr double sphereVertices = 33.0 * 65.0;
constexpr double sphereTriangles = 2.0 * 32.0 * 64.0;
// Comes to 2145 x 160 + 4096 x 48 = 539,808 bytes per sphere.
constexpr double sphereBytes = sphereVertices * bytesPerVertex + sphereTriangles * bytesPerTriangle;
constexpr double gridDivisions = 1024; // the most a grid takes along each side

// Anything but a number counts as 0, and numbers are clamped to 0..most, so a malformed value
// can't make the estimate negative or enormous.
double count(const nlohmann::json& value, double most) {
    return value.is_number() ? std::clamp(value.get<double>(), 0.0, most) : 0.0;
}

double arrayLength(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? static_cast<double>(found->size()) : 0.0;
}

double meshBytes(double vertices, double triangles) {
    return vertices * bytesPerVertex + triangles * bytesPerTriangle;
}

// Divisions of [10, 20] give 11 x 21 = 231 vertices and 2 x 10 x 20 = 400 triangles, or 56,160
// bytes. Divisions that are absent or not a pair add nothing to the estimate.
double gridBytes(const nlohmann::json& grid) {
    const auto divisions = grid.find("divisions");
    if (divisions == grid.end() || !divisions->is_array() || divisions->size() != 2) {
        return 0.0;
    }
    const double nx = count((*divisions)[0], gridDivisions);
    const double nz = count((*divisions)[1], gridDivisions);
    return meshBytes((nx + 1) * (nz + 1), 2 * nx * nz);
}

// A shape this function doesn't recognise, or one of the wrong JSON type, counts as zero rather
// than raising an error.
double objectBytes(const nlohmann::json& object) {
    if (!object.is_object()) {
        return 0.0;
    }
    if (const auto grid = object.find("grid"); grid != object.end() && grid->is_object()) {
        return gridBytes(*grid);
    }
    if (object.contains("sphere")) {
        return sphereBytes;
    }
    if (const auto mesh = object.find("mesh"); mesh != object.end() && mesh->is_object()) {
        return meshBytes(arrayLength(*mesh, "positions"), arrayLength(*mesh, "triangles"));
    }
    return 0.0;
}

double objectBytes(const ObjectSpec& object) {
    switch (object.kind) {
    case ShapeKind::sphere:
        return sphereBytes;
    // A plane has no vertices or triangles to count.
    case ShapeKind::plane:
        return 0.0;
    case ShapeKind::mesh:
        return meshBytes(static_cast<double>(object.mesh->positions.size()),
                         static_cast<double>(object.mesh->triangles.size()));
    case ShapeKind::strands:
        return static_cast<double>(object.strands.points.size()) * bytesPerStrandPoint;
    }
    return 0.0;
}

// Uses decimal gigabytes: 2,540,000,000 bytes reads "2.5 GB".
std::string gigabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    return text;
}

void refuseBeyond(double needed, double available) {
    // A need exactly equal to the available memory still passes.
    if (needed > available) {
        throw SceneError("/objects", "the objects' geometry needs about " + gigabytes(needed) +
                                         " (their vertices and triangles as the scene, the renderer and "
                                         "the tracer hold them), more than the " +
                                         gigabytes(available) + " of memory available");
    }
}

} // namespace

// Missing objects, or a value that isn't an array, pass without a complaint here. An object's mesh
// arrays are counted in full each time they appear.
void checkGeometryMemory(const std::optional<JsonNode>& objects, double available) {
    if (!objects || !objects->value().is_array()) {
        return;
    }
    double needed = 0.0;
    for (const nlohmann::json& object : objects->value()) {
        needed += objectBytes(object);
    }
    refuseBeyond(needed, available);
}

void checkGeometryMemory(const SceneDescription& scene, double available) {
    std::set<std::string> displacing;
    for (const MaterialSpec& material : scene.materials) {
        if (!material.displacement.empty()) {
            displacing.insert(material.name);
        }
    }
    // Keyed by address, so two equal meshes held separately are both counted.
    std::set<const geometry::Mesh*> held; // the still meshes counted
    double needed = static_cast<double>(scene.volumes.size()) * bytesPerVolume;
    for (const ObjectSpec& object : scene.objects) {
        // A mesh that moves or is displaced can't share its vertices with other objects, so it is
        // charged in full for each object. Motion matters only while the scene's motion option is
        // on.
        const bool instanced = object.kind == ShapeKind::mesh &&
                               !(scene.options.motion && object.motionTransform) &&
                               displacing.count(object.material) == 0;
        // The insert runs for instanced meshes alone, so a moving or displaced use doesn't make a
        // later still use look already paid for. Three still objects sharing a mesh of 1000
        // vertices and 2000 triangles need 3 x 4096 + 256,000 = 268,288 bytes.
        const bool counted = instanced && !held.insert(object.mesh.get()).second;
        needed += bytesPerObject + (counted ? 0.0 : objectBytes(object));
    }
    refuseBeyond(needed, available);
}

} // namespace vorn::scene
