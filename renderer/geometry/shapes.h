// The shapes the stand-in renderer can intersect, held in world space.
#pragma once

#include "ray.h"

#include <vector>

namespace vorn::geometry {

struct Sphere {
    Vec3 center;
    double radius = 1;
};

// An infinite plane through `point`; texture coordinates run along `uAxis` and `vAxis`.
struct Plane {
    Vec3 point;
    Vec3 normal{0, 1, 0};
    Vec3 uAxis{1, 0, 0};
    Vec3 vAxis{0, 0, 1};
};

struct Triangle {
    uint32_t v[3];
};

// Per-vertex normals and texture coordinates are optional (empty or one per vertex).
struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec3> uvs;
    std::vector<Triangle> triangles;
};

struct Bounds {
    Vec3 lower{1e300, 1e300, 1e300};
    Vec3 upper{-1e300, -1e300, -1e300};

    void extend(Vec3 p) {
        lower = minimum(lower, p);
        upper = maximum(upper, p);
    }
    void extend(const Bounds& b) {
        extend(b.lower);
        extend(b.upper);
    }
    Vec3 centre() const { return (lower + upper) * 0.5; }
    bool empty() const { return lower.x > upper.x; }
};

// The corners of one triangle of a mesh, with their normals and texture
// coordinates when the mesh has them.
struct TriangleCorners {
    Vec3 positions[3];
    Vec3 normals[3];
    Vec3 uvs[3];
    bool hasNormals = false;
    bool hasUvs = false;
};

TriangleCorners cornersOf(const Mesh& mesh, uint32_t triangle);

// Intersections of one primitive; each fills `hit` and returns true when it is
// nearer than hit.t and inside the ray's range.
bool intersectSphere(const Sphere& sphere, const Ray& ray, Hit& hit);
bool intersectPlane(const Plane& plane, const Ray& ray, Hit& hit);
bool intersectTriangle(const TriangleCorners& corners, uint32_t triangle, const Ray& ray, Hit& hit);
bool intersectTriangle(const Mesh& mesh, uint32_t triangle, const Ray& ray, Hit& hit);

// Where a ray crosses a triangle: its parameter and the barycentrics of vertices 1 and 2.
struct TriangleCrossing {
    double t = 0;
    double b1 = 0;
    double b2 = 0;
};

// The crossing inside the ray's range and nearer than `nearest`; false when there is none.
bool crossTriangle(const Vec3 (&positions)[3], const Ray& ray, double nearest, TriangleCrossing& crossing);
// The hit's point, normals, coordinates and barycentrics at the crossing.
void fillTriangleHit(const TriangleCorners& corners, uint32_t triangle, const TriangleCrossing& crossing,
                     Hit& hit);

Bounds boundsOf(const Sphere& sphere);
Bounds boundsOf(const Mesh& mesh, uint32_t triangle);

} // namespace vorn::geometry
