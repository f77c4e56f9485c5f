// Object geometry as the renderer's boxes of triangles (vorn/mi_geometry.h):
// the scene export and the tests describe an object's surface as TriangleBox
// records, and setObjectGeometry turns them into box items that the object
// item names. Shaders then reach them with mi_db_access and mi_db_type.
#pragma once

#include "database.h"
#include "host_api.h"
#include "shapes.h"
#include "vorn/mi_geometry.h"

#include <array>
#include <functional>
#include <vector>

namespace vorn::host {

// One box in the object's own space. Every per-vertex array is empty or has
// one entry per position; textures and bumps hold one such array per texture
// space or bump pair.
struct TriangleBox {
    std::vector<miVector> positions;
    std::vector<miVector> normals;
    std::vector<miVector> motion;
    std::vector<miUchar> textureDimensions; // one per texture space
    std::vector<std::vector<miVector>> textures;
    std::vector<std::vector<std::array<miVector, 2>>> bumps; // u and v per vertex
    std::vector<std::array<miVector, 2>> derivatives;        // dPdu and dPdv per vertex
    std::vector<std::array<miUint, 3>> triangles;
    miUchar bend = 0;
};

// A box item; 0 (reported) when the arrays do not fit the positions or the
// limits of the box header. Vertex indices are stored as given.
VORN_HOST_API miTag createBox(Database& database, const TriangleBox& box);

// Makes the boxes the object's renderable representation: one box names the box
// itself (geometry type 2), several a box list (type 0), none leaves the object
// without geometry. False (reported) when the tag is no object or a box cannot
// be made.
VORN_HOST_API bool setObjectGeometry(Database& database, miTag object, const std::vector<TriangleBox>& boxes);

// A box item made by `make` only when it is first reached (an empty box when
// what it makes is inconsistent, reported).
VORN_HOST_API miTag createDeferredBox(Database& database, std::function<TriangleBox()> make);

// Makes the box the object's renderable representation; objects of one mesh
// may share it. False (reported) when the tag is no object.
VORN_HOST_API bool setObjectBox(Database& database, miTag object, miTag box);

// A mesh of the intersection code as one box, its texture coordinates as
// texture space 0 (dimension 3).
VORN_HOST_API TriangleBox boxOfMesh(const geometry::Mesh& mesh);

// A sphere as `rings` bands of `segments` quads (split into triangles) with
// radial normals and the tracer's (u, v) parameterisation as texture space 0.
// The faces lie outside the sphere, touching it where they come nearest, so
// that a point on them sees the lights past the traced sphere.
VORN_HOST_API TriangleBox tessellatedSphere(const geometry::Sphere& sphere, miUint rings, miUint segments);

} // namespace vorn::host
