// All shapes of a scene in one Embree scene: triangle meshes as Embree
// triangles, spheres, planes and hair strands as shapes of our own that Embree calls back.
// Embree meets triangles in single precision and fills nothing more than the
// distance and barycentrics; the hit is then filled in double precision at the
// barycentrics, so that its point lies on the triangle (see Hit::pointError).
// Spheres, planes and strands are tested and filled in double precision by
// their closed forms.
// A shape added with an end pose moves from its first pose at time 0 to the
// end pose at time 1 (shape_motion.h); a ray meets it where it is at the ray's
// time. Moving meshes use Embree's motion blur over the two poses; moving
// spheres and planes are bounded over their whole movement.
// A mesh added with a placement is instanced: every shape of one mesh shares
// its triangles (and Embree's) in object space, each placed by its own matrix,
// and its corners are placed in world space as a ray meets them.
#pragma once

#include "placement.h"
#include "shapes.h"
#include "strands.h"

#include <embree3/rtcore.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vorn::geometry {

// A bit per kind of ray; a shape is seen by the rays whose mask shares a bit with its own.
using RayMask = uint32_t;
inline constexpr RayMask everyRay = 0xffffffffu;

class SceneGeometry {
  public:
    enum class Kind : uint8_t { sphere, plane, mesh, strands };

    SceneGeometry() = default;
    ~SceneGeometry();
    SceneGeometry(const SceneGeometry&) = delete;
    SceneGeometry& operator=(const SceneGeometry&) = delete;

    // Each returns the new shape's index.
    uint32_t addSphere(const Sphere& sphere, RayMask mask = everyRay);
    uint32_t addSphere(const Sphere& sphere, const Sphere& end, RayMask mask = everyRay);
    uint32_t addPlane(const Plane& plane, RayMask mask = everyRay);
    uint32_t addPlane(const Plane& plane, const Plane& end, RayMask mask = everyRay);
    uint32_t addMesh(Mesh mesh, RayMask mask = everyRay);
    // `end` holds the positions, and the normals when the mesh has them, at
    // time 1; a mesh whose end does not match its vertices stays where it is.
    uint32_t addMesh(Mesh mesh, Mesh end, RayMask mask = everyRay);
    // The mesh in object space, shared with every other shape of it, placed in world space.
    uint32_t addMesh(std::shared_ptr<const Mesh> mesh, const Placement& placement, RayMask mask = everyRay);
    // Strands do not move; a hit's triangle is the index of its segment.
    uint32_t addStrands(Strands strands, RayMask mask = everyRay);

    // Builds the Embree scene; call once after the last shape was added.
    void build();

    // The nearest hit within the ray's range among the shapes the mask sees.
    bool intersect(const Ray& ray, Hit& hit, RayMask mask = everyRay) const;
    // Every hit within the ray's range among the shapes the mask sees, nearest first.
    void hitsAlong(const Ray& ray, RayMask mask, std::vector<Hit>& hits) const;
    // Whether any shape the mask sees is hit within the ray's range.
    bool occluded(const Ray& ray, RayMask mask = everyRay) const;

    size_t shapeCount() const { return shapes_.size(); }
    Kind kind(uint32_t shape) const { return shapes_[shape].kind; }
    // The shape's mesh: its triangles, texture coordinates and, for a mesh not
    // instanced, its positions and normals in world space (positionsAtTime
    // places those of every mesh).
    const Mesh& mesh(uint32_t shape) const { return *meshes_[shapes_[shape].index]; }
    // The triangle's corner positions in world space where they are at the time.
    void positionsAtTime(uint32_t shape, uint32_t triangle, double time, Vec3 (&positions)[3]) const;
    const Sphere& sphere(uint32_t shape) const { return spheres_[shapes_[shape].index]; }
    const Plane& plane(uint32_t shape) const { return planes_[shapes_[shape].index]; }
    const Strands& strands(uint32_t shape) const { return strands_[shapes_[shape].index]; }
    // The strand that segment `segment` of a strands shape belongs to.
    uint32_t strandOf(uint32_t shape, uint32_t segment) const {
        return strandSegments_[shapes_[shape].index][segment].strand;
    }
    bool moving(uint32_t shape) const { return shapes_[shape].moving; }
    // The bounds of the finite shapes.
    const Bounds& bounds() const { return bounds_; }

  private:
    friend struct EmbreeCallbacks;

    struct Shape {
        Kind kind;
        uint32_t index;
        RayMask mask;
        bool moving;
    };
    // What Embree's callbacks of a shape get: the scene and the shape.
    struct UserShape {
        const SceneGeometry* scene;
        uint32_t shape;
    };

    uint32_t add(Kind kind, uint32_t index, RayMask mask, bool moving);
    uint32_t addSphere(const Sphere& sphere, const Sphere& end, RayMask mask, bool moving);
    uint32_t addPlane(const Plane& plane, const Plane& end, RayMask mask, bool moving);
    RTCGeometry embreeGeometry(RTCDevice device, uint32_t shape);
    // An instance of the mesh's one Embree scene, made for its first shape.
    RTCGeometry instanceGeometry(RTCDevice device, uint32_t shape);
    void releaseScenes();
    // The shape's hit in double precision, where it is at the ray's time.
    bool shapeHit(uint32_t shape, uint32_t primitive, const Ray& ray, Hit& hit) const;
    // A strand segment's hit, unless the ray leaves the strand there.
    bool strandHit(uint32_t shape, uint32_t segment, const Ray& ray, Hit& hit) const;
    // The bounds of a primitive of our own: a strand segment's, a sphere's or a
    // plane's over its whole movement.
    Bounds primitiveBounds(uint32_t shape, uint32_t primitive) const;
    // Fills `hit` with the triangle Embree found at distance `t`.
    void triangleHit(const Ray& ray, float t, const RTCHit& found, Hit& hit) const;
    // The triangle's corners where they are at the time.
    TriangleCorners cornersAtTime(uint32_t shape, uint32_t triangle, double time) const;

    std::vector<Shape> shapes_;
    std::vector<Sphere> spheres_;
    std::vector<Sphere> sphereEnds_; // per sphere, its pose at time 1
    std::vector<Plane> planes_;
    std::vector<Plane> planeEnds_;
    std::vector<std::shared_ptr<const Mesh>> meshes_;
    std::vector<Mesh> meshEnds_;                       // per mesh; empty for one that does not move
    std::vector<std::optional<Placement>> placements_; // per mesh; for an instanced one
    std::map<const Mesh*, RTCScene> meshScenes_;       // per instanced mesh, its triangles in object space
    std::vector<Strands> strands_;
    std::vector<std::vector<StrandSegment>> strandSegments_; // per strands shape
    std::vector<UserShape> userShapes_;
    Bounds bounds_;
    RTCScene scene_ = nullptr;
};

} // namespace vorn::geometry
