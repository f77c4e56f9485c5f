#include "geometry_export.h"

#include "geometry_bridge.h"
#include "matrix_math.h"

namespace vorn::scene {

namespace {

using geometry::Vec3;

Vec3 point(const Vec3& p, const Transform& transform) {
    return host::toVec3(host::transformPoint(host::toMiVector(p), transform.toWorld));
}

Vec3 vector(const Vec3& v, const Transform& transform) {
    return host::toVec3(host::transformVector(host::toMiVector(v), transform.toWorld));
}

Vec3 normal(const Vec3& n, const Transform& transform) {
    return geometry::normalize(
        host::toVec3(host::transformVectorTransposed(host::toMiVector(n), transform.toObject)));
}

double meanScale(const Transform& transform) {
    return (geometry::length(vector({1, 0, 0}, transform)) + geometry::length(vector({0, 1, 0}, transform)) +
            geometry::length(vector({0, 0, 1}, transform))) /
           3.0;
}

geometry::Mesh worldMesh(geometry::Mesh mesh, const Transform& transform) {
    for (Vec3& p : mesh.positions) {
        p = point(p, transform);
    }
    for (Vec3& n : mesh.normals) {
        n = normal(n, transform);
    }
    return mesh;
}

} // namespace

void addShape(host::TracedScene& traced, const ObjectSpec& object, const host::TracedObject& record) {
    const Transform& transform = object.transform;
    switch (object.kind) {
    case ShapeKind::sphere:
        traced.addSphere(
            {point(object.sphere.center, transform), object.sphere.radius * meanScale(transform)}, record,
            object.visible);
        return;
    case ShapeKind::plane: {
        geometry::Plane plane = object.plane;
        plane.point = point(plane.point, transform);
        plane.normal = normal(plane.normal, transform);
        plane.uAxis = vector(plane.uAxis, transform);
        plane.vAxis = vector(plane.vAxis, transform);
        traced.addPlane(plane, record, object.visible);
        return;
    }
    case ShapeKind::mesh:
        traced.addMesh(worldMesh(object.mesh, transform), record, object.visible);
        return;
    }
}

} // namespace vorn::scene
