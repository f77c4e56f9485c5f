/*
 * Reads triangle meshes from scene nodes: readMesh passes a node with "file" on to readMeshFile
 * and reads other nodes inline, while readGrid computes a flat mesh from a size and a number of
 * cells. Inline positions are read before the triangles, whose indices are checked against their
 * count, and the optional normals and texture coordinates must match that count too. Faults are
 * raised at the node that holds them.
 */
#include "mesh_reader.h"

#include "checked_values.h"
#include "geometry_bridge.h"
#include "mesh_file_reader.h"

namespace vorn::scene {

namespace {

// The same limit as in mesh_file_reader.cpp, so that inline meshes and mesh files accept the same
// indices.
constexpr long long largestIndex = 0x7fffffff;

std::vector<geometry::Vec3> vectors(const JsonNode& node) {
    std::vector<geometry::Vec3> result;
    for (const JsonNode& element : node.elements()) {
        result.push_back(host::toVec3(element.vector()));
    }
    return result;
}

// [u, v] or [u, v, w].
std::vector<geometry::Vec3> textureVectors(const JsonNode& node) {
    std::vector<geometry::Vec3> result;
    for (const JsonNode& element : node.elements()) {
        // The size is checked before the elements are taken, since uvw[0] and uvw[1] below are
        // read without a test.
        if (!element.value().is_array() || element.value().size() < 2 || element.value().size() > 3) {
            element.fail("expected a texture coordinate [u, v] or [u, v, w]");
        }
        const std::vector<JsonNode> uvw = element.elements();
        result.push_back({uvw[0].number(), uvw[1].number(), uvw.size() == 3 ? uvw[2].number() : 0.0});
    }
    return result;
}

std::vector<geometry::Triangle> triangles(const JsonNode& node, size_t positions) {
    std::vector<geometry::Triangle> result;
    for (const JsonNode& element : node.elements()) {
        if (!element.value().is_array() || element.value().size() != 3) {
            element.fail("expected a triangle of three position indices");
        }
        geometry::Triangle triangle{};
        const std::vector<JsonNode> corners = element.elements();
        for (size_t k = 0; k < 3; ++k) {
            const long long index = corners[k].integer(0, largestIndex);
            // Positions are numbered from 0, so an index equal to their count is already one too
            // many.
            if (static_cast<size_t>(index) >= positions) {
                corners[k].fail("the index " + std::to_string(index) + " names no position (the mesh has " +
                                std::to_string(positions) + ")");
            }
            triangle.v[k] = static_cast<uint32_t>(index);
        }
        result.push_back(triangle);
    }
    return result;
}

// Called just for a list that is present; the fault is told at the list, not at one of its
// elements.
void requireOnePerPosition(const JsonNode& node, size_t count, size_t positions) {
    if (count != positions) {
        node.fail("expected one entry per position (" + std::to_string(positions) + "), found " +
                  std::to_string(count));
    }
}

geometry::Mesh inlineMesh(const JsonNode& node) {
    node.allowOnly({"positions", "triangles", "normals", "uvs"});
    geometry::Mesh mesh;
    mesh.positions = vectors(node.require("positions"));
    // Needs the positions already in place, whatever the order of the keys in the scene.
    mesh.triangles = triangles(node.require("triangles"), mesh.positions.size());
    if (mesh.triangles.empty()) {
        node.require("triangles").fail("a mesh needs at least one triangle");
    }
    // Without the key the array stays empty, which stands for a mesh without normals; texture
    // coordinates work the same way.
    if (const auto normals = node.find("normals")) {
        mesh.normals = vectors(*normals);
        requireOnePerPosition(*normals, mesh.normals.size(), mesh.positions.size());
    }
    if (const auto uvs = node.find("uvs")) {
        mesh.uvs = textureVectors(*uvs);
        requireOnePerPosition(*uvs, mesh.uvs.size(), mesh.positions.size());
    }
    return mesh;
}

} // namespace

namespace {

// Cells along each side of a grid: enough for fine displacement, few enough to hold.
constexpr long long mostGridDivisions = 1024;

// nx by nz cells need (nx + 1) by (nz + 1) vertices, hence the <= in the loops. At 1024 cells each
// way that is 1050625 vertices and 2097152 triangles. Both counts must be at least 1, as they
// divide below; readGrid asks for that range.
geometry::Mesh gridMesh(double sizeX, double sizeZ, uint32_t nx, uint32_t nz) {
    geometry::Mesh mesh;
    for (uint32_t k = 0; k <= nz; ++k) {
        for (uint32_t i = 0; i <= nx; ++i) {
            const double u = static_cast<double>(i) / nx;
            const double v = static_cast<double>(k) / nz;
            // Taking off 0.5 centres the grid: with sizeX 4 and nx 2, u is 0, 0.5 and 1, and x is
            // -2, 0 and 2.
            mesh.positions.push_back({(u - 0.5) * sizeX, 0.0, (v - 0.5) * sizeZ});
            mesh.normals.push_back({0.0, 1.0, 0.0});
            mesh.uvs.push_back({u, v, 0.0});
        }
    }
    // Matches the order of the loops above, where i runs fastest: with nx 2 a row has three
    // vertices, and at(0, 1) is 3.
    const auto at = [nx](uint32_t i, uint32_t k) { return k * (nx + 1) + i; };
    for (uint32_t k = 0; k < nz; ++k) {
        for (uint32_t i = 0; i < nx; ++i) {
            // Two triangles per cell, sharing the diagonal from (i + 1, k) to (i, k + 1). Both are
            // wound so that the cross product of their edges points to +y, like the normals;
            // swapping two corners would turn a face over.
            mesh.triangles.push_back({{at(i, k), at(i, k + 1), at(i + 1, k)}});
            mesh.triangles.push_back({{at(i + 1, k), at(i, k + 1), at(i + 1, k + 1)}});
        }
    }
    return mesh;
}

} // namespace

geometry::Mesh readGrid(const JsonNode& node) {
    node.allowOnly({"size", "divisions"});
    const JsonNode size = node.require("size");
    const JsonNode divisions = node.require("divisions");
    const std::vector<JsonNode> sides = size.elements();
    const std::vector<JsonNode> cells = divisions.elements();
    // Checked before sides[0] and sides[1] are used.
    if (sides.size() != 2) {
        size.fail("expected the grid's size [x, z]");
    }
    if (cells.size() != 2) {
        divisions.fail("expected the grid's divisions [nx, nz]");
    }
    return gridMesh(positiveLength(sides[0]), positiveLength(sides[1]),
                    static_cast<uint32_t>(cells[0].integer(1, mostGridDivisions)),
                    static_cast<uint32_t>(cells[1].integer(1, mostGridDivisions)));
}

geometry::Mesh readMesh(const JsonNode& node, const std::string& directory) {
    if (const auto file = node.find("file")) {
        // A mesh from a file may not carry inline lists as well, so neither source has to override
        // the other.
        node.allowOnly({"file"});
        return readMeshFile(*file, directory);
    }
    return inlineMesh(node);
}

} // namespace vorn::scene
