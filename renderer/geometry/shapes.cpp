/*
 * Tests rays against spheres, planes and triangles in double precision and fills the hit. The
 * caller's hit carries state from test to test: its t is the farthest distance still accepted, so
 * testing shapes in turn with one hit leaves the nearest, and a miss leaves it untouched.
 * Triangles take two steps, finding the crossing and filling the hit from it, so a crossing found
 * by other means can be filled alike.
 */
#include "shapes.h"

#include "surface_offset.h"

#include <cmath>

namespace vorn::geometry {

namespace {

constexpr double pi = 3.14159265358979323846;

// Both ends are exclusive, and a NaN distance fails every comparison, so it counts as a miss.
bool inRange(const Ray& ray, const Hit& hit, double t) {
    return t > ray.tMin && t < ray.tMax && t < hit.t;
}

} // namespace

bool intersectSphere(const Sphere& sphere, const Ray& ray, Hit& hit) {
    const Vec3 offset = ray.origin - sphere.center;
    // For a unit direction the distances solve t * t + 2 * b * t + c = 0, so they are -b -/+
    // sqrt(b * b - c). From (0, 0, -3) along +z to a unit sphere at the origin, b = -3 and c = 8,
    // giving 2 and 4.
    const double b = dot(offset, ray.direction);
    const double c = dot(offset, offset) - sphere.radius * sphere.radius;
    const double discriminant = b * b - c;
    if (discriminant < 0) {
        return false;
    }
    const double root = std::sqrt(discriminant);
    double t = -b - root;
    if (!inRange(ray, hit, t)) {
        // The far side counts when the near one is out of range, as for a ray that starts inside
        // the sphere; the normal still points outward there.
        t = -b + root;
        if (!inRange(ray, hit, t)) {
            return false;
        }
    }
    hit.t = t;
    hit.point = ray.origin + ray.direction * t;
    hit.pointError = rayPointError(ray.origin, ray.direction, t);
    hit.geometricNormal = normalize(hit.point - sphere.center);
    hit.normal = hit.geometricNormal;
    const Vec3 n = hit.geometricNormal;
    // u runs around the y axis and v from 0 at the +y pole to 1 at the -y pole; normal (1, 0, 0)
    // gives (0.5, 0.5). The clamp keeps acos from returning NaN when rounding takes n.y just past
    // 1.
    hit.uv = {0.5 + std::atan2(n.z, n.x) / (2 * pi), std::acos(std::fmax(-1.0, std::fmin(1.0, n.y))) / pi, 0};
    hit.triangle = 0;
    hit.bary[0] = 1;
    hit.bary[1] = hit.bary[2] = 0;
    return true;
}

bool intersectPlane(const Plane& plane, const Ray& ray, Hit& hit) {
    const double denominator = dot(plane.normal, ray.direction);
    // A ray almost parallel to the plane is a miss, which also keeps the division below away from
    // zero.
    if (std::fabs(denominator) < 1e-12) {
        return false;
    }
    const double t = dot(plane.point - ray.origin, plane.normal) / denominator;
    if (!inRange(ray, hit, t)) {
        return false;
    }
    hit.t = t;
    hit.point = ray.origin + ray.direction * t;
    hit.pointError = rayPointError(ray.origin, ray.direction, t);
    hit.geometricNormal = plane.normal;
    hit.normal = plane.normal;
    // Coordinates are zero at the plane's point and scale with the axes' lengths: an axis of
    // length 2 doubles them.
    const Vec3 local = hit.point - plane.point;
    hit.uv = {dot(local, plane.uAxis), dot(local, plane.vAxis), 0};
    hit.triangle = 0;
    hit.bary[0] = 1;
    hit.bary[1] = hit.bary[2] = 0;
    return true;
}

TriangleCorners cornersOf(const Mesh& mesh, uint32_t triangle) {
    const Triangle& tri = mesh.triangles[triangle];
    TriangleCorners corners;
    corners.hasNormals = !mesh.normals.empty();
    corners.hasUvs = !mesh.uvs.empty();
    for (int k = 0; k < 3; ++k) {
        corners.positions[k] = mesh.positions[tri.v[k]];
        corners.normals[k] = corners.hasNormals ? mesh.normals[tri.v[k]] : Vec3{};
        corners.uvs[k] = corners.hasUvs ? mesh.uvs[tri.v[k]] : Vec3{};
    }
    return corners;
}

// Moeller-Trumbore.
bool crossTriangle(const Vec3 (&positions)[3], const Ray& ray, double nearest, TriangleCrossing& crossing) {
    const Vec3 p0 = positions[0];
    const Vec3 e1 = positions[1] - p0;
    const Vec3 e2 = positions[2] - p0;
    const Vec3 p = cross(ray.direction, e2);
    const double determinant = dot(e1, p);
    // The determinant nears zero for a ray parallel to the triangle and for a triangle without
    // area. Taking its absolute value lets both faces be hit.
    if (std::fabs(determinant) < 1e-14) {
        return false;
    }
    const double inverse = 1.0 / determinant;
    const Vec3 s = ray.origin - p0;
    const double b1 = dot(s, p) * inverse;
    if (b1 < 0 || b1 > 1) {
        return false;
    }
    const Vec3 q = cross(s, e1);
    const double b2 = dot(ray.direction, q) * inverse;
    // b2 needs no upper test of its own: b1 is not negative here, so a sum of at most 1 bounds it.
    if (b2 < 0 || b1 + b2 > 1) {
        return false;
    }
    const double t = dot(e2, q) * inverse;
    // Written as a negation so that a NaN distance is rejected too.
    if (!(t > ray.tMin && t < ray.tMax && t < nearest)) {
        return false;
    }
    crossing = {t, b1, b2};
    return true;
}

// The point is the barycentric blend of the corners, which lies on the
// triangle whatever the rounding of the distance; its error is that of the
// blend and of the corners' rounding to single precision, where Embree met
// them (each corner moves by its rounding times its weight). The geometric normal follows the winding
// (counter-clockwise front).
void fillTriangleHit(const TriangleCorners& corners, uint32_t triangle, const TriangleCrossing& crossing,
                     Hit& hit) {
    const Vec3* p = corners.positions;
    const double b1 = crossing.b1;
    const double b2 = crossing.b2;
    const double b0 = 1 - b1 - b2;
    hit.t = crossing.t;
    hit.triangle = triangle;
    hit.point = p[0] * b0 + p[1] * b1 + p[2] * b2;
    // Absolute values are summed per term, since terms that cancel in the point, such as 5 and -5,
    // still each bring their rounding.
    const Vec3 blended = absolute(p[0] * b0) + absolute(p[1] * b1) + absolute(p[2] * b2);
    hit.pointError = blended * (roundingBound(7) + singleRounding);
    hit.geometricNormal = normalize(cross(p[1] - p[0], p[2] - p[0]));
    hit.bary[0] = static_cast<float>(b0);
    hit.bary[1] = static_cast<float>(b1);
    hit.bary[2] = static_cast<float>(b2);
    auto interpolate = [&](const Vec3* values) { return values[0] * b0 + values[1] * b1 + values[2] * b2; };
    hit.normal = corners.hasNormals ? normalize(interpolate(corners.normals)) : hit.geometricNormal;
    // Without texture coordinates the barycentrics stand in, so uv varies over the triangle.
    hit.uv = corners.hasUvs ? interpolate(corners.uvs) : Vec3{b1, b2, 0};
    // Clears the tangent a strand may have left in a hit that is reused.
    hit.tangent = {};
}

bool intersectTriangle(const TriangleCorners& corners, uint32_t triangle, const Ray& ray, Hit& hit) {
    TriangleCrossing crossing;
    if (!crossTriangle(corners.positions, ray, hit.t, crossing)) {
        return false;
    }
    fillTriangleHit(corners, triangle, crossing, hit);
    return true;
}

bool intersectTriangle(const Mesh& mesh, uint32_t triangle, const Ray& ray, Hit& hit) {
    return intersectTriangle(cornersOf(mesh, triangle), triangle, ray, hit);
}

Bounds boundsOf(const Sphere& sphere) {
    const Vec3 r{sphere.radius, sphere.radius, sphere.radius};
    return {sphere.center - r, sphere.center + r};
}

Bounds boundsOf(const Mesh& mesh, uint32_t triangle) {
    // Starts inverted, lower above upper, so the first corner sets both ends.
    Bounds bounds;
    for (uint32_t v : mesh.triangles[triangle].v) {
        bounds.extend(mesh.positions[v]);
    }
    return bounds;
}

} // namespace vorn::geometry
