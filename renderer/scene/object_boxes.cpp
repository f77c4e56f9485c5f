/*
 * Turns an object into triangle boxes, and for a moving one adds a motion vector per vertex.
 */
#include "object_boxes.h"

#include "matrix_math.h"

namespace vorn::scene {

namespace {

// Fine enough that the faces lie within a quarter percent of the radius.
constexpr miUint sphereRings = 32;
constexpr miUint sphereSegments = 64;

// Each vertex's displacement in world space, taken back into object space.
void addMotion(host::TriangleBox& box, const Transform& start, const Transform& end, double shutterLength) {
    const miScalar length = static_cast<miScalar>(shutterLength);
    box.motion.clear();
    for (const miVector& p : box.positions) {
        // Both transforms are applied to the same object-space vertex, so rotation and scaling
        // count as movement too. A vertex going from x 1 to x 3 with a length of 0.5 moves by 1.
        const miVector from = host::transformPoint(p, start.toWorld);
        const miVector to = host::transformPoint(p, end.toWorld);
        const miVector moved{(to.x - from.x) * length, (to.y - from.y) * length, (to.z - from.z) * length};
        box.motion.push_back(host::transformVector(moved, start.toObject));
    }
}

std::vector<host::TriangleBox> boxesOf(const ObjectSpec& object) {
    switch (object.kind) {
    case ShapeKind::mesh:
        return {host::boxOfMesh(*object.mesh)};
    case ShapeKind::sphere:
        return {host::tessellatedSphere(object.sphere, sphereRings, sphereSegments)};
    case ShapeKind::plane:
    case ShapeKind::strands:
        return {};
    }
    return {};
}

} // namespace

std::vector<host::TriangleBox> objectBoxes(const ObjectSpec& object, double shutterLength) {
    std::vector<host::TriangleBox> boxes = boxesOf(object);
    // Otherwise the boxes keep the motion they were made with.
    if (shutterLength > 0.0 && object.motionTransform) {
        for (host::TriangleBox& box : boxes) {
            addMotion(box, object.transform, *object.motionTransform, shutterLength);
        }
    }
    return boxes;
}

} // namespace vorn::scene
