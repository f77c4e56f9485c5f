// The renderer's tessellated geometry as shaders reach it through the database.
//
// An object item (miObject) names its renderable representation in `geometry`:
// for geometry types 0, 1 and 4 a box list (database type miDB_BOX_LIST), for
// type 2 one box (miDB_BOX). A box holds triangles over a vertex array in the
// object's own space. Its arrays follow the miBox header in this order, each
// present or absent as the header says:
//
//   positions        vertexCount miVector
//   normals          vertexCount miVector                  (hasNormals)
//   motion           vertexCount miVector                  (hasMotion)
//   texture spaces   textureCount x vertexCount miVector   (space after space)
//   bump vectors     bumpCount x vertexCount x 2 miVector  (pair after pair; u then v per vertex)
//   derivatives      vertexCount x 2 miVector              (hasDerivatives; dPdu then dPdv per vertex)
//   triangles        triangleCount x 3 miUint vertex indices
//
// `size` is the byte size of the whole item, header included; the counts are
// scene data, so a reader checks every array against it and every vertex
// index against vertexCount.
#pragma once

#include "vorn/mi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Database types of the geometry items.
enum { miDB_BOX = 20, miDB_BOX_LIST = 21 };

// Geometry types of miObject.
enum { miOBJECT_BOX_LIST = 0, miOBJECT_BOX = 2 };

enum { miBOX_MAX_TEXTURES = 64, miBOX_MAX_BUMPS = 64 };

typedef struct miBox {
    miUint size; // bytes of the item
    miUint vertexCount;
    miUint triangleCount;
    miUchar bend; // 0..255: how far shading normals bend toward the geometric normal
    miUchar hasNormals;
    miUchar hasMotion;
    miUchar hasDerivatives;
    miUchar textureCount; // texture spaces, at most miBOX_MAX_TEXTURES
    miUchar bumpCount;    // bump-vector pairs, at most miBOX_MAX_BUMPS
    miUchar reserved[2];
    miUchar textureDimension[miBOX_MAX_TEXTURES]; // 1, 2 or 3 per texture space
} miBox;

// A list of boxes: `count` tags follow the header.
typedef struct miBoxList {
    miUint size; // bytes of the item
    miUint count;
    miTag boxes[1];
} miBoxList;

MI_STATIC_ASSERT(sizeof(miBox) == 84, "box header");
MI_STATIC_ASSERT(sizeof(miBoxList) == 12, "box list header and its first tag");

#ifdef __cplusplus
}
#endif
