/*
 * Turns an object's shape into world space and hands it to the tracer. addShape picks the overload
 * by shape kind, then by whether the object moves and, for meshes, whether it is instanced. The
 * helpers work on copies, so the scene's own shapes stay in object space and a mesh shared by
 * several objects can be placed again under another transform.
 */
#include "geometry_export.h"

#include "geometry_bridge.h"
#include "matrix_math.h"

#include <algorithm>
#include <iterator>

namespace vorn::scene {

namespace {

using geometry::Vec3;

Vec3 point(const Vec3& p, const Transform& transform) {
    return host::toVec3(host::transformPoint(host::toMiVector(p), transform.toWorld));
}

Vec3 vector(const Vec3& v, const Transform& transform) {
    return host::toVec3(host::transformVector(host::toMiVector(v), transform.toWorld));
}

// The inverse transpose keeps normals perpendicular under uneven scale. With a scale of 2 along x,
// the normal (1, 1, 0) becomes (0.5, 1, 0) before normalising, still at right angles to the
// surface direction (1, -1, 0), which becomes (2, -1, 0).
Vec3 normal(const Vec3& n, const Transform& transform) {
    return geometry::normalize(
        host::toVec3(host::transformVectorTransposed(host::toMiVector(n), transform.toObject)));
}

// Averages the lengths of the three transformed unit axes: scales of 1, 2 and 3 give 2, so a
// sphere of radius 5 gets radius 10. An uneven scale therefore yields a sphere, not an ellipsoid.
double meanScale(const Transform& transform) {
    return (geometry::length(vector({1, 0, 0}, transform)) + geometry::length(vector({0, 1, 0}, transform)) +
            geometry::length(vector({0, 0, 1}, transform))) /
           3.0;
}

// The mesh is taken by value, so the shared original is untouched. A mesh without normals stays
// without them.
geometry::Mesh worldMesh(geometry::Mesh mesh, const Transform& transform) {
    for (Vec3& p : mesh.positions) {
        p = point(p, transform);
    }
    for (Vec3& n : mesh.normals) {
        n = normal(n, transform);
    }
    return mesh;
}

geometry::Sphere worldSphere(const geometry::Sphere& sphere, const Transform& transform) {
    return {point(sphere.center, transform), sphere.radius * meanScale(transform)};
}

geometry::Plane worldPlane(geometry::Plane plane, const Transform& transform) {
    plane.point = point(plane.point, transform);
    plane.normal = normal(plane.normal, transform);
    // Unlike the normal, the axes are not normalised, so their lengths carry the transform's
    // scale.
    plane.uAxis = vector(plane.uAxis, transform);
    plane.vAxis = vector(plane.vAxis, transform);
    return plane;
}

// Strands keep their width whatever the transform's scale.
geometry::Strands worldStrands(geometry::Strands strands, const Transform& transform) {
    for (geometry::Vec3& p : strands.points) {
        p = point(p, transform);
    }
    return strands;
}

geometry::Placement placementOf(const Transform& transform) {
    geometry::Placement placement{};
    std::copy(std::begin(transform.toWorld), std::end(transform.toWorld), placement.toWorld);
    std::copy(std::begin(transform.toObject), std::end(transform.toObject), placement.toObject);
    return placement;
}

} // namespace

void addShape(host::TracedScene& traced, const ObjectSpec& object, bool instanced,
              const host::TracedObject& record) {
    const Transform& start = object.transform;
    // Both the record's movement and a motion transform are needed; lacking either, `end` is null
    // and the shape is added in one pose.
    const Transform* end = record.movement && object.motionTransform ? &*object.motionTransform : nullptr;
    const host::Visibility& visible = object.visible;
    switch (object.kind) {
    case ShapeKind::sphere:
        if (end != nullptr) {
            traced.addSphere(worldSphere(object.sphere, start), worldSphere(object.sphere, *end), record,
                             visible);
        } else {
            traced.addSphere(worldSphere(object.sphere, start), record, visible);
        }
        return;
    case ShapeKind::plane:
        if (end != nullptr) {
            traced.addPlane(worldPlane(object.plane, start), worldPlane(object.plane, *end), record, visible);
        } else {
            traced.addPlane(worldPlane(object.plane, start), record, visible);
        }
        return;
    case ShapeKind::mesh:
        // Movement is tested before instancing: a moving mesh is added as two world-space copies
        // even when `instanced` is set.
        if (end != nullptr) {
            traced.addMesh(worldMesh(*object.mesh, start), worldMesh(*object.mesh, *end), record, visible);
        } else if (instanced) {
            // Passes the shared pointer itself, so the vertices are not copied here; the placement
            // carries both matrices instead.
            traced.addMesh(object.mesh, placementOf(start), record, visible);
        } else {
            traced.addMesh(worldMesh(*object.mesh, start), record, visible);
        }
        return;
    case ShapeKind::strands:
        traced.addStrands(worldStrands(object.strands, start), record, visible);
        return;
    }
}

} // namespace vorn::scene
