/*
 * Builds world-space geometry for a visible light and adds it to the traced scene under the light
 * instance's tag. Rectangles, discs and cylinders become triangle meshes, while a sphere is added
 * as a sphere. Outlines are laid out in light space around the light's origin, and each point then
 * goes through the instance's matrix, so the transform is already contained in what the scene
 * receives.
 */
#include "light_shapes.h"

#include "geometry_bridge.h"
#include "matrix_math.h"

#include <cmath>

namespace vorn::scene {

namespace {

using geometry::Vec3;

// Segments of the round shapes' outlines.
constexpr uint32_t roundSegments = 48;
constexpr double pi = 3.14159265358979323846;

Vec3 placed(const miInstance& instance, const Vec3& lightSpace) {
    return host::toVec3(host::transformPoint(host::toMiVector(lightSpace), instance.toWorld));
}

geometry::Mesh rectangle(const miLight& light, const miInstance& instance) {
    const Vec3 o = host::toVec3(light.origin);
    // The edges are full side lengths centred on the origin, hence the halves. Edges (2,0,0) and
    // (0,4,0) at origin 0 give corners from (-1,-2,0) to (1,2,0).
    const Vec3 u = host::toVec3(light.edgeU) * 0.5;
    const Vec3 v = host::toVec3(light.edgeV) * 0.5;
    geometry::Mesh mesh;
    for (const Vec3& corner : {o - u - v, o + u - v, o + u + v, o - u + v}) {
        mesh.positions.push_back(placed(instance, corner));
    }
    // Relies on the corners running around the outline; both triangles share the diagonal from 0
    // to 2.
    mesh.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
    return mesh;
}

geometry::Mesh disc(const miLight& light, const miInstance& instance) {
    Vec3 e1, e2;
    geometry::basisAcross(host::toVec3(light.discNormal), e1, e2);
    const Vec3 o = host::toVec3(light.origin);
    geometry::Mesh mesh;
    mesh.positions.push_back(placed(instance, o));
    for (uint32_t k = 0; k < roundSegments; ++k) {
        const double angle = 2 * pi * k / roundSegments;
        mesh.positions.push_back(
            placed(instance, o + (e1 * std::cos(angle) + e2 * std::sin(angle)) * light.radius));
        // Vertex 0 is the centre and the ring is 1 to 48. The modulo closes the fan: k = 47 gives
        // triangle 0, 48, 1.
        mesh.triangles.push_back({{0, 1 + k, 1 + (k + 1) % roundSegments}});
    }
    return mesh;
}

// A tube along light-space x, without caps.
geometry::Mesh cylinder(const miLight& light, const miInstance& instance) {
    const Vec3 o = host::toVec3(light.origin);
    geometry::Mesh mesh;
    for (uint32_t k = 0; k < roundSegments; ++k) {
        const double angle = 2 * pi * k / roundSegments;
        const Vec3 around{0.0, light.radius * std::sin(angle), light.radius * std::cos(angle)};
        mesh.positions.push_back(placed(instance, o + around + Vec3{-0.5 * light.length, 0, 0}));
        mesh.positions.push_back(placed(instance, o + around + Vec3{0.5 * light.length, 0, 0}));
        // Each step adds two vertices, one per end: a and b are this step's, c and d the next
        // one's. At k = 47 they are 94, 95, 0 and 1, which closes the tube. Earlier steps name
        // vertices that the next step adds.
        const uint32_t a = 2 * k, b = 2 * k + 1, c = 2 * ((k + 1) % roundSegments), d = c + 1;
        mesh.triangles.push_back({{a, c, b}});
        mesh.triangles.push_back({{b, c, d}});
    }
    return mesh;
}

} // namespace

void addVisibleLightShape(host::TracedScene& scene, miTag lightInstance, const miLight& light,
                          const miInstance& instance) {
    host::TracedObject object;
    object.instance = lightInstance;
    object.lightShape = true;
    // Shadow rays pass through: the light's own samples start on its shape.
    const host::Visibility visibility{true, false, true, true, true};
    switch (light.areaKind) {
    case miLIGHT_AREA_RECTANGLE:
        scene.addMesh(rectangle(light, instance), object, visibility);
        break;
    case miLIGHT_AREA_DISC:
        scene.addMesh(disc(light, instance), object, visibility);
        break;
    case miLIGHT_AREA_SPHERE: {
        const Vec3 centre = placed(instance, host::toVec3(light.origin));
        // The radius is measured after placing a point on the light's x axis, so the instance's
        // scale counts: radius 3 under a uniform scale of 2 gives 6. Under an uneven scale the x
        // axis decides.
        const Vec3 rim = placed(instance, host::toVec3(light.origin) + Vec3{light.radius, 0, 0});
        scene.addSphere({centre, geometry::length(rim - centre)}, object, visibility);
        break;
    }
    case miLIGHT_AREA_CYLINDER:
        scene.addMesh(cylinder(light, instance), object, visibility);
        break;
    // Other kinds, such as an object shape, add nothing here.
    default:
        break;
    }
}

} // namespace vorn::scene
