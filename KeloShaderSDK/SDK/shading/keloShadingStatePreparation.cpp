/*
 * Readies a state for surface shading: it makes sure there is a texture vector to read, then
 * stores pixel and texture footprints in VornBaseState. prepareShadingState secures the list first
 * and computes no footprint without it, then picks one of four footprints, trying the cheap ones
 * before those that depend on the ray's ancestry.
 */
#include "shading/keloShadingStatePreparation.h"
#include "services/keloMessages.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloVectorMath.h"
#include "kelo/keloCameraOrigin.h"
#include "kelo/keloVornState.h"
#include "shading/keloFilterFootprint.h"

#include <algorithm>
#include <cmath>

using kelo::operator-;

namespace {

// The cheap footprint is this fraction of the distance to the camera.
constexpr miScalar cheapFraction = 0.45f;
constexpr miScalar cheapTextureFactor = 1.5e-5f;
constexpr miScalar smallestCosine = 1e-5f;
// Ancestor chains longer than this (or cyclic) are not walked further.
constexpr int deepestAncestry = 4096;

// Makes sure the state has a texture list; false when none can be made.
bool ensureTextureList(miState* state) {
    miBoolean hasList = miFALSE;
    // Both the renderer's answer and the pointer must agree before the existing list is used.
    if (mi_query(miQ_TEXTURE_LIST, state, 0, &hasList) && hasList != miFALSE && state->texList != nullptr) {
        return true;
    }
    const miVector zero{0.0f, 0.0f, 0.0f};
    mi_shaderstate_set(state, TEXTURE_LIST_KEY, &zero, sizeof zero, miSS_LIFETIME_RECT);
    miInteger size = 0;
    // Fetched back so that texList points at the stored record and not at the local `zero`, which
    // ends with this function.
    auto* list = static_cast<miVector*>(mi_shaderstate_get(state, TEXTURE_LIST_KEY, &size));
    if (list == nullptr || size < static_cast<miInteger>(sizeof(miVector))) {
        kelo::reportError("Internal error: tex_list not initialized.");
        return false;
    }
    state->texList = list;
    // Makes the one vector count without lowering a larger count.
    state->textureCount = std::max(state->textureCount, miInteger{1});
    return true;
}

bool isSecondaryRayType(miInteger type) {
    return type == miRAY_REFLECT || type == miRAY_REFRACT || type == miRAY_FOOTPRINT;
}

// The walk starts at the state itself, so a reflection ray qualifies by its own type.
bool descendsFromSecondaryRay(const miState* state) {
    int depth = 0;
    for (const miState* s = state; s != nullptr && depth < deepestAncestry; s = s->parent, ++depth) {
        if (isSecondaryRayType(s->type)) {
            return true;
        }
    }
    return false;
}

void setConstantFootprint(VornBaseState& base) {
    const miScalar size = base.constantFilterSize;
    base.textureFootprint = {size, size, size};
    base.pixelFootprint = {size, size, size};
}

// From the distance to the camera alone, for rays of low importance.
void setCheapFootprint(miState* state, VornBaseState& base) {
    miVector origin{};
    origin_from_camera(state, &origin);
    const miScalar distance = kelo::length(origin - state->point);
    // The floor on the cosine keeps grazing views finite. Distance 100, scale 1 and dot_nd -0.5
    // give 90, and 0.00135 for the texture.
    const miScalar s =
        base.footprintScale * cheapFraction * distance / std::max(std::fabs(state->dot_nd), smallestCosine);
    base.pixelFootprint = {s, s, 0.0f};
    base.textureFootprint = {s * cheapTextureFactor, s * cheapTextureFactor, 0.0f};
}

miScalar largestChannel(const miColor& c) {
    return std::max({c.r, c.g, c.b});
}

} // namespace

void prepareShadingState(miState* state, bool eyeOnly) {
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (base == nullptr || !ensureTextureList(state)) {
        return;
    }
    // Tested first, so a constant filter holds whatever the importance.
    if (base->filterMode == 0) {
        setConstantFootprint(*base);
    } else if (base->importanceLow > largestChannel(base->rayWeight)) {
        setCheapFootprint(state, *base);
    } else if (!eyeOnly && descendsFromSecondaryRay(state)) {
        // With eyeOnly set the ancestors are not walked at all.
        computeSecondaryRayFilterFootprint(state);
    } else {
        computeEyeRayFilterFootprint(state);
    }
}
