#include "geometry_memory.h"

#include "scene_error.h"

#include <algorithm>
#include <cstdio>

namespace vorn::scene {

namespace {

// Bytes per vertex and per triangle over every copy: the scene's mesh in
// double precision, the renderer's box and the tracer's buffers.
constexpr double bytesPerVertex = 160;
constexpr double bytesPerTriangle = 48;
// A sphere's tessellation (object_boxes.cpp): 33 x 65 vertices, 32 x 64 quads.
constexpr double sphereVertices = 33.0 * 65.0;
constexpr double sphereTriangles = 2.0 * 32.0 * 64.0;
constexpr double gridDivisions = 1024; // the most a grid takes along each side

double count(const nlohmann::json& value, double most) {
    return value.is_number() ? std::clamp(value.get<double>(), 0.0, most) : 0.0;
}

double arrayLength(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? static_cast<double>(found->size()) : 0.0;
}

double gridBytes(const nlohmann::json& grid) {
    const auto divisions = grid.find("divisions");
    if (divisions == grid.end() || !divisions->is_array() || divisions->size() != 2) {
        return 0.0;
    }
    const double nx = count((*divisions)[0], gridDivisions);
    const double nz = count((*divisions)[1], gridDivisions);
    return (nx + 1) * (nz + 1) * bytesPerVertex + 2 * nx * nz * bytesPerTriangle;
}

double objectBytes(const nlohmann::json& object) {
    if (!object.is_object()) {
        return 0.0;
    }
    if (const auto grid = object.find("grid"); grid != object.end() && grid->is_object()) {
        return gridBytes(*grid);
    }
    if (object.contains("sphere")) {
        return sphereVertices * bytesPerVertex + sphereTriangles * bytesPerTriangle;
    }
    if (const auto mesh = object.find("mesh"); mesh != object.end() && mesh->is_object()) {
        return arrayLength(*mesh, "positions") * bytesPerVertex +
               arrayLength(*mesh, "triangles") * bytesPerTriangle;
    }
    return 0.0;
}

std::string gigabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    return text;
}

} // namespace

void checkGeometryMemory(const std::optional<JsonNode>& objects, double available) {
    if (!objects || !objects->value().is_array()) {
        return;
    }
    double needed = 0.0;
    for (const nlohmann::json& object : objects->value()) {
        needed += objectBytes(object);
    }
    if (needed > available) {
        throw SceneError(objects->path(), "the objects' geometry needs about " + gigabytes(needed) +
                                              " (their vertices and triangles as the scene, the renderer and "
                                              "the tracer hold them), more than the " +
                                              gigabytes(available) + " of memory available");
    }
}

} // namespace vorn::scene
