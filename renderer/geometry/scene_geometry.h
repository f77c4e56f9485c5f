// All shapes of a scene with a bounding-volume hierarchy over the finite ones.
// A shape added with an end pose moves from its first pose at time 0 to the
// end pose at time 1 (shape_motion.h); a ray meets it where it is at the ray's
// time, and the hierarchy bounds it over the whole movement.
#pragma once

#include "shapes.h"
#include "strands.h"

#include <vector>

namespace vorn::geometry {

class SceneGeometry {
  public:
    enum class Kind : uint8_t { sphere, plane, mesh, strands };

    // Each returns the new shape's index.
    uint32_t addSphere(const Sphere& sphere);
    uint32_t addSphere(const Sphere& sphere, const Sphere& end);
    uint32_t addPlane(const Plane& plane);
    uint32_t addPlane(const Plane& plane, const Plane& end);
    uint32_t addMesh(Mesh mesh);
    // `end` holds the positions, and the normals when the mesh has them, at
    // time 1; a mesh whose end does not match its vertices stays where it is.
    uint32_t addMesh(Mesh mesh, Mesh end);
    // Strands do not move; a hit's triangle is the index of its segment.
    uint32_t addStrands(Strands strands);

    // Builds the hierarchy; call once after the last shape was added.
    void build();

    // The nearest hit within the ray's range. `visible`, when given, holds one
    // byte per shape: shapes whose byte is 0 are skipped.
    bool intersect(const Ray& ray, Hit& hit, const std::vector<uint8_t>* visible = nullptr) const;

    size_t shapeCount() const { return shapes_.size(); }
    Kind kind(uint32_t shape) const { return shapes_[shape].kind; }
    const Mesh& mesh(uint32_t shape) const { return meshes_[shapes_[shape].index]; }
    const Sphere& sphere(uint32_t shape) const { return spheres_[shapes_[shape].index]; }
    const Strands& strands(uint32_t shape) const { return strands_[shapes_[shape].index]; }
    // The strand that segment `segment` of a strands shape belongs to.
    uint32_t strandOf(uint32_t shape, uint32_t segment) const {
        return strandSegments_[shapes_[shape].index][segment].strand;
    }
    bool moving(uint32_t shape) const { return shapes_[shape].moving; }
    // The bounds of the finite shapes.
    const Bounds& bounds() const { return bounds_; }

  private:
    struct Shape {
        Kind kind;
        uint32_t index;
        bool moving;
    };
    struct Primitive {
        uint32_t shape;
        uint32_t triangle;
        Bounds bounds;
    };
    struct Node {
        Bounds bounds;
        uint32_t first = 0; // first primitive of a leaf, or the right child of an inner node
        uint32_t count = 0; // primitives of a leaf; 0 for an inner node
    };

    uint32_t buildNode(uint32_t first, uint32_t count);
    bool intersectPrimitive(const Primitive& primitive, const Ray& ray, Hit& hit) const;
    bool intersectPlanes(const Ray& ray, Hit& hit, const std::vector<uint8_t>* visible) const;
    Bounds primitiveBounds(uint32_t shape, uint32_t triangle) const;

    std::vector<Shape> shapes_;
    std::vector<Sphere> spheres_;
    std::vector<Sphere> sphereEnds_; // per sphere, its pose at time 1
    std::vector<Plane> planes_;
    std::vector<Plane> planeEnds_;
    std::vector<Mesh> meshes_;
    std::vector<Mesh> meshEnds_; // per mesh; empty for one that does not move
    std::vector<Strands> strands_;
    std::vector<std::vector<StrandSegment>> strandSegments_; // per strands shape
    std::vector<uint32_t> planeShapes_;
    std::vector<Primitive> primitives_;
    std::vector<Node> nodes_;
    Bounds bounds_;
};

} // namespace vorn::geometry
