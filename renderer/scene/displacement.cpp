/*
 * Runs a displacement shader once per vertex and builds a moved copy of the mesh. displacedMesh
 * picks the starting normals, then hands each vertex to a VertexDisplacer, which goes to world
 * space, asks the shader for a height and brings the moved point back to object space. The shader
 * works on a private copy of the host's service state and writes into one result buffer reused
 * between vertices. A failed call or a height that isn't finite stops the whole mesh with a
 * SceneError.
 */
#include "displacement.h"

#include "geometry_bridge.h"
#include "matrix_math.h"
#include "scene_error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vorn::scene {

namespace {

using geometry::Vec3;

// Where the height lies in the shader's result.
size_t heightOffset(const DisplacementCall& call) {
    const host::ShaderDeclaration& declaration = *call.declaration;
    if (declaration.result == "scalar") {
        return 0;
    }
    // The first scalar in field order wins: for a colour followed by two scalars, the offset is
    // that of the earlier scalar. Scalars nested inside a field's own type are not searched.
    for (const host::ParameterType::Field& field : declaration.resultFields) {
        if (field.type.kind == host::ParameterType::Kind::scalar) {
            return field.offset;
        }
    }
    throw SceneError(call.path, "the displacement shader " + declaration.name + " returns no scalar height");
}

// Smooth normals: each vertex takes the area-weighted normals of its triangles.
std::vector<Vec3> vertexNormals(const geometry::Mesh& mesh) {
    std::vector<Vec3> normals(mesh.positions.size(), Vec3{0.0, 0.0, 0.0});
    for (const geometry::Triangle& t : mesh.triangles) {
        const Vec3& a = mesh.positions[t.v[0]];
        // The cross product is left unnormalised because its length is twice the triangle's area,
        // which gives the larger triangles their greater weight in the sum.
        const Vec3 n = geometry::cross(mesh.positions[t.v[1]] - a, mesh.positions[t.v[2]] - a);
        for (const uint32_t v : t.v) {
            normals[v] = normals[v] + n;
        }
    }
    for (Vec3& n : normals) {
        // A vertex that no triangle uses, or whose triangle normals cancel out, has a zero sum
        // that can't be normalised, so it gets the y axis.
        n = geometry::length(n) > 0.0 ? geometry::normalize(n) : Vec3{0.0, 1.0, 0.0};
    }
    return normals;
}

class VertexDisplacer {
  public:
    // The buffer is counted in max_align_t units so that any ordinary result type is aligned in
    // it. The division yields one unit more than the whole units in the size: with 32-byte units,
    // 4 bytes take one unit and 32 bytes take two. The referenced call, transform and host must
    // outlive this object.
    VertexDisplacer(const DisplacementCall& call, const Transform& transform, host::Host& host)
        : call_(call), transform_(transform), host_(host), offset_(heightOffset(call)),
          result_(
              (std::max<size_t>(call.declaration->resultSize, sizeof(miScalar)) + sizeof(std::max_align_t)) /
              sizeof(std::max_align_t)) {}

    // The object-space point moved along its object-space normal.
    Vec3 displaced(const Vec3& point, const Vec3& normal, size_t vertex) {
        const miVector p = host::transformPoint(host::toMiVector(point), transform_.toWorld);
        // Normalising after the transform makes the shader's height a world-space distance,
        // whatever the object's scale. Under a uniform scale of 2, a height of 1 moves the
        // object-space point by 0.5.
        const miVector n = host::toMiVector(geometry::normalize(
            host::toVec3(host::transformVectorTransposed(host::toMiVector(normal), transform_.toObject))));
        const miScalar h = height(p, n, vertex);
        const miVector moved{p.x + n.x * h, p.y + n.y * h, p.z + n.z * h};
        return host::toVec3(host::transformPoint(moved, transform_.toObject));
    }

  private:
    // The shader's height at world point p with world normal n.
    miScalar height(const miVector& p, const miVector& n, size_t vertex) {
        // A fresh copy for each vertex keeps these settings, and anything the shader changes in
        // the state, from reaching the next call or the host's own state.
        miState state = *host_.serviceState();
        state.type = miRAY_DISPLACE;
        state.point = p;
        state.normal = n;
        state.normalGeom = n;
        // The ray starts one unit out along the normal and looks straight back at the point, so
        // for a unit normal dot_nd is exactly -1.
        state.dir = {-n.x, -n.y, -n.z};
        state.org = {p.x + n.x, p.y + n.y, p.z + n.z};
        state.dot_nd = -1.0f;
        state.instance = call_.instance;
        state.material = call_.material;
        state.camera = call_.camera;
        state.cameraInstance = call_.cameraInstance;
        // The buffer is shared by successive vertices; clearing it keeps one vertex's result from
        // showing through where the shader leaves a field unwritten.
        std::fill(result_.begin(), result_.end(), std::max_align_t{});
        if (!host_.lifeCycle().call(call_.shader, result_.data(), &state, miCT_MATERIAL)) {
            throw SceneError(call_.path, "the displacement shader " + call_.declaration->name +
                                             " failed at vertex " + std::to_string(vertex));
        }
        miScalar h = 0.0f;
        std::memcpy(&h, reinterpret_cast<const unsigned char*>(result_.data()) + offset_, sizeof h);
        if (!std::isfinite(h)) {
            throw SceneError(call_.path, "the displacement shader " + call_.declaration->name +
                                             " gave no finite height at vertex " + std::to_string(vertex));
        }
        return h;
    }

    const DisplacementCall& call_;
    const Transform& transform_;
    host::Host& host_;
    size_t offset_;
    std::vector<std::max_align_t> result_;
};

} // namespace

geometry::Mesh displacedMesh(const geometry::Mesh& mesh, const Transform& transform,
                             const DisplacementCall& call, host::Host& host) {
    geometry::Mesh moved = mesh;
    const std::vector<Vec3> normals = mesh.normals.empty() ? vertexNormals(mesh) : mesh.normals;
    // Construction finds the height's offset, so a shader without a scalar result is refused
    // before any vertex is shaded.
    VertexDisplacer displacer(call, transform, host);
    for (size_t v = 0; v < moved.positions.size(); ++v) {
        moved.positions[v] = displacer.displaced(mesh.positions[v], normals[v], v);
    }
    moved.normals = vertexNormals(moved);
    return moved;
}

} // namespace vorn::scene
