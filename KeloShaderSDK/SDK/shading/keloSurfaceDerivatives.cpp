/*
 * Finds the two surface tangents of a shading state and returns them in the space the caller asks
 * for. Three sources are tried in order: the bump basis, the first two surface derivatives, and
 * fixed camera-space axes when neither is usable. Each source delivers its vectors in a different
 * space and so has its own conversion, with internal space as the bridge between object and camera
 * space.
 */
#include "kelo/keloSurfaceDerivatives.h"

#include "vorn/mi_shader_api.h"

#include <cmath>

namespace {

constexpr miScalar nullThreshold = 1e-5f;

// Tests each component, not the length: (0, 2e-5, 0) is not null, while (9e-6, 9e-6, 9e-6) is.
bool isNull(const miVector& v) {
    return std::fabs(v.x) < nullThreshold && std::fabs(v.y) < nullThreshold && std::fabs(v.z) < nullThreshold;
}

struct Tangents {
    miVector u;
    miVector v;
};

using Transform = void (*)(miState*, miVector*, const miVector*);

void apply(miState* state, Tangents& tangents, Transform transform) {
    // The copy keeps the vector a transform reads apart from the one it writes.
    const Tangents in = tangents;
    transform(state, &tangents.u, &in.u);
    transform(state, &tangents.v, &in.v);
}

// A count the renderer answers for the state, or 0 when the query fails.
miInteger countOf(miState* state, miInteger query) {
    miInteger count = 0;
    return mi_query(query, state, 0, &count) ? count : 0;
}

// The bump basis of the texture space (object space).
bool bumpBasis(miState* state, int textureIndex, Tangents& tangents) {
    const miInteger count = countOf(state, miQ_NUM_BUMPS);
    if (count <= 0 || state->bumpU == nullptr || state->bumpV == nullptr) {
        return false;
    }
    // An index outside the list falls back to entry 0: with count 3, index 2 reads entry 2 and
    // index 5 reads entry 0.
    const int k = textureIndex >= 1 && textureIndex < count ? textureIndex : 0;
    tangents = {state->bumpU[k], state->bumpV[k]};
    return !isNull(tangents.u) && !isNull(tangents.v);
}

// The first two surface derivatives (internal space); the list must hold both.
bool surfaceDerivatives(miState* state, Tangents& tangents) {
    if (countOf(state, miQ_NUM_DERIVS) < 2 || state->derivs == nullptr) {
        return false;
    }
    tangents = {state->derivs[0], state->derivs[1]};
    return !isNull(tangents.u) && !isNull(tangents.v);
}

void fromObject(miState* state, Tangents& tangents, int space) {
    if (space == DERIVS_INTERNAL || space == DERIVS_CAMERA) {
        apply(state, tangents, mi_vector_from_object);
    }
    if (space == DERIVS_CAMERA) {
        apply(state, tangents, mi_vector_to_camera);
    }
}

void fromInternal(miState* state, Tangents& tangents, int space) {
    if (space == DERIVS_CAMERA) {
        apply(state, tangents, mi_vector_to_camera);
    } else if (space == DERIVS_OBJECT) {
        apply(state, tangents, mi_vector_to_object);
    }
}

void fromCamera(miState* state, Tangents& tangents, int space) {
    if (space == DERIVS_INTERNAL || space == DERIVS_OBJECT) {
        apply(state, tangents, mi_vector_from_camera);
    }
    // Needs the internal-space vectors that the step above leaves, so the two steps can't be
    // swapped.
    if (space == DERIVS_OBJECT) {
        apply(state, tangents, mi_vector_to_object);
    }
}

// A failed bumpBasis may leave unusable vectors in tangents, but both later branches overwrite the
// pair. A space that matches none of the constants gets no conversion and keeps the source's own
// space.
Tangents tangentsIn(miState* state, int space, int textureIndex) {
    Tangents tangents{};
    if (bumpBasis(state, textureIndex, tangents)) {
        fromObject(state, tangents, space);
    } else if (surfaceDerivatives(state, tangents)) {
        fromInternal(state, tangents, space);
    } else {
        tangents = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        fromCamera(state, tangents, space);
    }
    return tangents;
}

} // namespace

void get_derivs(miState* state, miVector* dPdu, miVector* dPdv, int space, int textureIndex) {
    if (state == nullptr || dPdu == nullptr || dPdv == nullptr) {
        return;
    }
    const Tangents tangents = tangentsIn(state, space, textureIndex);
    *dPdu = tangents.u;
    *dPdv = tangents.v;
}
