#include "object_boxes.h"

namespace vorn::scene {

namespace {

// Fine enough that the faces lie within a quarter percent of the radius.
constexpr miUint sphereRings = 32;
constexpr miUint sphereSegments = 64;

} // namespace

std::vector<host::TriangleBox> objectBoxes(const ObjectSpec& object) {
    switch (object.kind) {
    case ShapeKind::mesh:
        return {host::boxOfMesh(object.mesh)};
    case ShapeKind::sphere:
        return {host::tessellatedSphere(object.sphere, sphereRings, sphereSegments)};
    case ShapeKind::plane:
        return {};
    }
    return {};
}

} // namespace vorn::scene
