// The renderer's record of a hit (miState::hit, also the state's primitive):
// the storage behind the texture list and the surface derivatives of a state
// that a traced ray filled, the hit triangle's vertex vectors, and what a ray
// that leaves the hit needs to start off its surface.
#pragma once

#include "vec3.h"
#include "vorn/mi_types.h"

struct miRayHit {
    uint32_t shape = 0xffffffffu;     // the hit shape of the scene's geometry; none before a hit
    miVector textures[4] = {};        // texture spaces (miState::texList): 0, or a strand's vectors
    miVector derivatives[2] = {};     // dPdu, dPdv in internal space (miState::derivs)
    bool hasTriangle = false;         // a mesh was hit: the vertex vectors below are set
    miVector vertexPositions[3] = {}; // object space ('p' of mi_tri_vectors)
    miVector vertexTextures[3] = {};  // texture space 0 ('t')
    miVector point = {};              // the hit point as the state got it
    vorn::geometry::Vec3 geometricNormal;
    double leavingOffset = 0; // how far off the surface a ray leaving `point` starts (offsetDistance)
};
