// The tessellated surface of an instance: the renderer's boxes of triangles
// (vorn/mi_geometry.h) that its object's renderable representation names, each
// checked against its item size, with the instance's transformations.
#pragma once

#include "vorn/mi_geometry.h"
#include "vorn/mi_state.h"

namespace kelo {

// The arrays of one box; absent ones are null.
struct TriangleBoxView {
    miTag tag;
    const miBox* header;
    const miVector* positions;
    const miVector* normals;
    const miVector* motion;
    const miVector* textures;    // textureCount spaces of vertexCount vectors
    const miVector* bumps;       // bumpCount pairs of vertexCount (u, v) vectors
    const miVector* derivatives; // (dPdu, dPdv) per vertex
    const miUint* triangles;
    miUint textureCount;  // the spaces used, at most miBOX_MAX_TEXTURES
    miUint bumpCount;     // the pairs used, at most miBOX_MAX_BUMPS
    miUint firstTriangle; // number of the box's first triangle across the instance's boxes
};

// A triangle whose vertex indices lie inside its box.
struct SurfaceTriangle {
    const TriangleBoxView* box;
    miUint vertex[3];
};

// Keeps the instance, its object and the boxes pinned while it lives. An
// instance without an object or geometry has no triangles.
class InstanceSurface {
  public:
    explicit InstanceSurface(miTag instance);
    ~InstanceSurface();
    InstanceSurface(const InstanceSurface&) = delete;
    InstanceSurface& operator=(const InstanceSurface&) = delete;

    miUint triangleCount() const { return triangleCount_; }
    // Triangle `number` (counted from 0 across the boxes in order); false when
    // there is none or one of its vertex indices lies outside its box.
    bool triangle(miUint number, SurfaceTriangle& triangle) const;
    // Object space to world (internal) space, and back.
    const miScalar* toWorld() const { return instance_->toWorld; }
    const miScalar* toObject() const { return instance_->toObject; }
    void worldVertices(const SurfaceTriangle& triangle, miVector vertices[3]) const;

  private:
    void gatherBoxes(const miObject& object);
    void gatherBoxList(miTag listTag);
    void addBox(miTag tag);

    miTag instanceTag_ = 0;
    const miInstance* instance_ = nullptr;
    miTag objectTag_ = 0;
    miTag listTag_ = 0;
    TriangleBoxView* boxes_ = nullptr;
    miUint boxRoom_ = 0;
    miUint boxCount_ = 0;
    miUint triangleCount_ = 0;
};

} // namespace kelo
