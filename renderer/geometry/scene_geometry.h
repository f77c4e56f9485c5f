// All shapes of a scene with a bounding-volume hierarchy over the finite ones.
#pragma once

#include "shapes.h"

#include <vector>

namespace vorn::geometry {

class SceneGeometry {
  public:
    enum class Kind : uint8_t { sphere, plane, mesh };

    // Each returns the new shape's index.
    uint32_t addSphere(const Sphere& sphere);
    uint32_t addPlane(const Plane& plane);
    uint32_t addMesh(Mesh mesh);

    // Builds the hierarchy; call once after the last shape was added.
    void build();

    // The nearest hit within the ray's range. `visible`, when given, holds one
    // byte per shape: shapes whose byte is 0 are skipped.
    bool intersect(const Ray& ray, Hit& hit, const std::vector<uint8_t>* visible = nullptr) const;

    size_t shapeCount() const { return shapes_.size(); }
    Kind kind(uint32_t shape) const { return shapes_[shape].kind; }
    const Mesh& mesh(uint32_t shape) const { return meshes_[shapes_[shape].index]; }
    const Sphere& sphere(uint32_t shape) const { return spheres_[shapes_[shape].index]; }
    // The bounds of the finite shapes.
    const Bounds& bounds() const { return bounds_; }

  private:
    struct Shape {
        Kind kind;
        uint32_t index;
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

    std::vector<Shape> shapes_;
    std::vector<Sphere> spheres_;
    std::vector<Plane> planes_;
    std::vector<Mesh> meshes_;
    std::vector<uint32_t> planeShapes_;
    std::vector<Primitive> primitives_;
    std::vector<Node> nodes_;
    Bounds bounds_;
};

} // namespace vorn::geometry
