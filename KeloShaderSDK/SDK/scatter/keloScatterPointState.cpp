/*
 * Turns a copy of the caller's shading state into one that describes a scatter point, as if a ray
 * from the caller's origin had hit it. The copy is prepared once per batch and then moved to each
 * point in turn, which rebuilds position, normals, textures, bump vectors and derivatives from the
 * triangle's vertex data. Its arrays live in scratch memory that must outlast the copy. Normals
 * are turned toward the caller at the end, after the values computed from them.
 */
#include "scatter/keloScatterPointState.h"

#include "foundation/keloVectorMath.h"
#include "vorn/mi_shader_api.h"

#include <cstddef>

namespace kelo {

namespace {

// The barycentric blend of per-vertex values: vertex v's value lies at
// array[v * stride + offset].
miVector interpolate(const miVector* array, size_t stride, size_t offset, const SurfaceTriangle& triangle,
                     const miScalar weights[3]) {
    miVector sum{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        // With a stride of 2 and an offset of 1, vertex 5 is read from element 11.
        sum = sum + array[triangle.vertex[k] * stride + offset] * weights[k];
    }
    return sum;
}

miVector toWorldVector(const InstanceSurface& surface, const miVector& v) {
    miVector world;
    mi_vector_transform(&world, &v, surface.toWorld());
    return world;
}

// The blend of the vertex normals in world space, bent toward the geometric
// normal by the box's bend byte; the geometric normal without vertex normals.
miVector shadingNormal(const InstanceSurface& surface, const SurfaceTriangle& triangle,
                       const miScalar weights[3], const miVector& geometric) {
    const TriangleBoxView& box = *triangle.box;
    if (box.normals == nullptr) {
        return geometric;
    }
    const miVector objectNormal = interpolate(box.normals, 1, 0, triangle, weights);
    miVector normal;
    // Normals go through the transpose of the inverse matrix, which keeps them perpendicular to
    // the surface under uneven scaling.
    mi_vector_transform_T(&normal, &objectNormal, surface.toObject());
    // Made unit length first, so that the bend mixes two vectors of equal weight.
    normal = normalised(normal);
    const miScalar bend = static_cast<miScalar>(box.header->bend) / 255.0f;
    // A bend of 0 keeps the vertex normal, 255 gives the geometric one, and 51 moves a fifth of
    // the way.
    return normalised(normal + (geometric - normal) * bend);
}

// How far the triangle's vertices rise above the point along the normal.
miScalar shadowTolerance(const miVector vertices[3], const miVector& point, const miVector& normal) {
    // The result is 0 when the normal is perpendicular to the triangle and grows as the shading
    // normal leans away from that.
    miScalar highest = dot(vertices[0], normal);
    for (int k = 1; k < 3; ++k) {
        highest = max(highest, dot(vertices[k], normal));
    }
    return highest - dot(point, normal);
}

// A texture vector keeps the components of its space's dimension.
miVector ofDimension(const miVector& v, miUchar dimension) {
    switch (dimension) {
    case 1:
        return {v.x, 0.0f, 0.0f};
    case 2:
        return {v.x, v.y, 0.0f};
    case 3:
        return v;
    default:
        return {0.0f, 0.0f, 0.0f};
    }
}

void interpolateVertexData(miState& state, const InstanceSurface& surface, const SurfaceTriangle& triangle,
                           const miScalar weights[3]) {
    const TriangleBoxView& box = *triangle.box;
    const size_t vertices = box.header->vertexCount;
    state.motion = box.motion != nullptr
                       ? toWorldVector(surface, interpolate(box.motion, 1, 0, triangle, weights))
                       : miVector{0.0f, 0.0f, 0.0f};
    state.textureCount = static_cast<miInteger>(box.textureCount);
    for (miUint space = 0; space < box.textureCount; ++space) {
        // Spaces are stored one after another, each with a value per vertex: with 100 vertices,
        // space 2 starts at element 200.
        const miVector uvw = interpolate(box.textures + space * vertices, 1, 0, triangle, weights);
        state.texList[space] = ofDimension(uvw, box.header->textureDimension[space]);
    }
    state.bumpCount = static_cast<miInteger>(box.bumpCount);
    for (miUint pair = 0; pair < box.bumpCount; ++pair) {
        // A pair stores U and V side by side for each vertex. With 100 vertices pair 1 starts at
        // element 200, and the V of vertex 5 is element 211.
        const miVector* vectors = box.bumps + 2 * pair * vertices;
        state.bumpU[pair] = toWorldVector(surface, interpolate(vectors, 2, 0, triangle, weights));
        state.bumpV[pair] = toWorldVector(surface, interpolate(vectors, 2, 1, triangle, weights));
    }
    state.derivCount = box.derivatives != nullptr ? 2 : 0;
    // The two derivatives alternate per vertex too, so k serves as the offset within a stride of
    // 2.
    for (int k = 0; k < state.derivCount; ++k) {
        state.derivs[k] = toWorldVector(
            surface, interpolate(box.derivatives, 2, static_cast<size_t>(k), triangle, weights));
    }
}

// Direction and distance from the caller's origin; normals turned to face it.
void faceTheCaller(miState& state) {
    const miVector towards = state.point - state.org;
    state.dist = length(towards);
    state.dir = normalised(towards);
    state.dot_nd = dot(state.normal, state.dir);
    state.invertedNormal = 0;
    // A positive product means the normal points away from the caller. The shading normal decides,
    // and the geometric normal flips with it so that the two stay on the same side.
    if (state.dot_nd > 0.0f) {
        state.normal = -state.normal;
        state.normalGeom = -state.normalGeom;
        state.dot_nd = -state.dot_nd;
        state.invertedNormal = 1;
    }
}

} // namespace

void prepareScatterBatchState(miState& batch, miState* caller, ScatterPointScratch& scratch) {
    batch = *caller;
    batch.parent = caller;
    batch.refractionLevel = caller->refractionLevel + 1;
    // Points are lit at time 0 and at sample 0, however the first caller came.
    batch.time = 0.0f;
    batch.sampleNumber = 0;
    batch.scanline = 0;
    batch.invertedNormal = 0;
    batch.primitive = nullptr;
    batch.hit = nullptr;
    // The struct copy still points at the caller's arrays; without these replacements, moving to a
    // point would overwrite the caller's texture and bump data.
    batch.texList = scratch.textures;
    batch.bumpU = scratch.bumpU;
    batch.bumpV = scratch.bumpV;
    batch.derivs = scratch.derivatives;
    batch.textureCount = 0;
    batch.bumpCount = 0;
    batch.derivCount = 0;
}

bool moveToScatterPoint(miState& state, const InstanceSurface& surface, const ScatterPoint& point) {
    SurfaceTriangle triangle;
    // Fails before anything in the state is changed.
    if (!surface.triangle(point.surface.triangle, triangle)) {
        return false;
    }
    const miScalar b1 = point.surface.b1;
    const miScalar b2 = point.surface.b2;
    // The first vertex gets the rest: b1 0.2 and b2 0.3 leave it 0.5, so the weights add up to 1.
    const miScalar weights[3] = {1.0f - b1 - b2, b1, b2};
    miVector vertices[3];
    surface.worldVertices(triangle, vertices);
    state.point = point.position;
    state.bary[0] = weights[0];
    state.bary[1] = weights[1];
    state.bary[2] = weights[2];
    state.bary[3] = 0.0f;
    state.primitiveIndex = point.surface.triangle;
    state.normalGeom = normalised(cross(vertices[1] - vertices[0], vertices[2] - vertices[0]));
    // Needs the geometric normal from the line above, both as the bend target and as the fallback.
    state.normal = shadingNormal(surface, triangle, weights, state.normalGeom);
    if (state.options != nullptr && state.options->shadow != 0) {
        state.shadowTolerance = shadowTolerance(vertices, state.point, state.normal);
    }
    interpolateVertexData(state, surface, triangle, weights);
    faceTheCaller(state);
    // The same state serves point after point, so results the renderer cached for the previous
    // position must not be reused here.
    mi_flush_cache(&state);
    return true;
}

} // namespace kelo
