/*
 * Estimates how large an area of surface and texture one ray covers, and stores it in the base
 * state for texture filtering. For eye rays the pixel's four corners are projected onto the
 * tangent plane in camera space, then turned into (u, v) extents through the surface derivatives.
 * Secondary rays have no pixel to project, so their footprint grows with the distance travelled
 * and is scaled by the texture density of the hit triangle and the slant of the ray. Degenerate
 * geometry ends in a tiny footprint or a smallest density instead of a division by nearly zero.
 */
#include "shading/keloFilterFootprint.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloMIDataPtr.h"
#include "foundation/keloVectorMath.h"
#include "kelo/keloSurfaceDerivatives.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using kelo::operator-;
using kelo::operator*;

namespace {

// The pixel footprint is this fraction of the projected pixel's larger diagonal.
constexpr miScalar pixelFraction = 0.45f;
constexpr miScalar degenerateSize = 1e-8f;
constexpr miScalar projectionThreshold = 1e-5f;
constexpr miScalar determinantThreshold = 1e-5f;
constexpr miScalar boxAreaThreshold = 1e-16f;
constexpr miScalar largestAspect = 10.0f;
constexpr miScalar smallestDensity = 1.5e-5f;
constexpr miScalar smallestCosine = 0.001f;
// Items of renderer kind 6 whose own kind field (their first word) is 7 get
// the smallest texture footprint.
constexpr miInteger kindWithKindField = 6;
constexpr miInteger tinyFootprintKind = 7;

constexpr int cornerCount = 4;

struct FootprintPair {
    miScalar u;
    miScalar v;
};

miVector flat(miScalar u, miScalar v) {
    return {u, v, 0.0f};
}

// Each value at least `floor`, the larger at most `largestAspect` times the smaller.
FootprintPair boundedPair(miScalar u, miScalar v, miScalar floor) {
    u = std::max(u, floor);
    v = std::max(v, floor);
    // The larger value is cut down, the smaller is not raised: (0.001, 0.5) becomes (0.001, 0.01).
    // The floor is applied first, so neither value can be zero here.
    if (v > largestAspect * u) {
        v = largestAspect * u;
    } else if (u > largestAspect * v) {
        u = largestAspect * v;
    }
    return {u, v};
}

// The pixel's corners on the image plane, in camera space.
void pixelCorners(const VornBaseState& base, const miState* state, miVector corners[cornerCount]) {
    // Elements 0 to 2 are the camera-space position of raster origin, 3 and 4 the step per pixel
    // in x and y. With map[0] = -1, map[3] = 0.01 and rasterX = 50, the pixel spans x from -0.5 to
    // -0.49.
    const miScalar* map = base.rasterToCamera;
    const miScalar x0 = map[0] + map[3] * state->rasterX;
    const miScalar y0 = map[1] + map[4] * state->rasterY;
    const miScalar x1 = x0 + map[3];
    const miScalar y1 = y0 + map[4];
    const miScalar z = map[2];
    corners[0] = {x0, y0, z};
    corners[1] = {x1, y0, z};
    corners[2] = {x1, y1, z};
    corners[3] = {x0, y1, z};
}

// The corners projected onto the tangent plane N . Q = k along the camera's
// rays; false when the plane is seen edge-on.
bool projectOntoTangentPlane(const miState* state, const miVector corners[cornerCount], const miVector& N,
                             miScalar k, miVector projected[cornerCount]) {
    // A state without a camera is projected as perspective.
    const bool orthographic = state->camera != nullptr && state->camera->orthographic != miFALSE;
    for (int i = 0; i < cornerCount; ++i) {
        const miVector& c = corners[i];
        const miScalar cn = kelo::dot(c, N);
        if (orthographic) {
            if (std::fabs(N.z) < projectionThreshold) {
                return false;
            }
            // Orthographic rays run along z, so only z moves: adding (k - cn) / N.z to it raises
            // the dot product with N from cn to exactly k.
            projected[i] = {c.x, c.y, c.z + (k - cn) / N.z};
        } else {
            if (std::fabs(cn) < projectionThreshold) {
                return false;
            }
            // Perspective rays start at the camera-space origin, so scaling the corner keeps it on
            // its ray. With cn = 0.5 and k = 10 the corner is scaled by 20, and its dot product
            // with N becomes 10.
            projected[i] = c * (k / cn);
        }
    }
    return true;
}

bool hasTinyFootprintKind(miState* state) {
    miTag item = 0;
    miInteger kind = 0;
    // The order matters: the item tag from the first query is the input of the second, and the
    // kind is compared only once that query has succeeded.
    if (state->instance == 0 || !mi_query(miQ_INST_ITEM, state, state->instance, &item) || item == 0 ||
        !mi_query(miQ_ITEM_KIND, state, item, &kind) || kind != kindWithKindField) {
        return false;
    }
    const MIDataPtr<const miInteger> data(item);
    return data && *data.get() == tinyFootprintKind;
}

// (u, v) coordinates of camera-space offsets on the surface, from the first
// fundamental form of the derivatives.
class SurfaceCoordinates {
  public:
    SurfaceCoordinates(const miVector& dPdu, const miVector& dPdv)
        : dPdu_(dPdu), dPdv_(dPdv), E_(kelo::dot(dPdu, dPdu)), F_(kelo::dot(dPdu, dPdv)),
          G_(kelo::dot(dPdv, dPdv)), det_(E_ * G_ - F_ * F_) {}

    // Written as a negated comparison so that a NaN determinant counts as degenerate too.
    bool degenerate() const { return !(std::fabs(det_) >= determinantThreshold); }

    // Solves d = u * dPdu + v * dPdv by Cramer's rule from the two dot products; a part of d along
    // the normal drops out. With dPdu = (2, 0, 0), dPdv = (0, 4, 0) and d = (1, 1, 0), E is 4, G
    // is 16 and the determinant 64, which gives u = 16 * 2 / 64 = 0.5 and v = 4 * 4 / 64 = 0.25.
    // Call it only when degenerate() is false, since it divides by the determinant.
    FootprintPair of(const miVector& d) const {
        const miScalar du = kelo::dot(d, dPdu_);
        const miScalar dv = kelo::dot(d, dPdv_);
        return {(G_ * du - F_ * dv) / det_, (E_ * dv - F_ * du) / det_};
    }

  private:
    miVector dPdu_;
    miVector dPdv_;
    miScalar E_;
    miScalar F_;
    miScalar G_;
    miScalar det_;
};

miScalar crossArea(const FootprintPair& a, const FootprintPair& b) {
    return 0.5f * std::fabs(a.u * b.v - a.v * b.u);
}

// The projected pixel's extent in (u, v), scaled to the pixel's area there.
FootprintPair pixelExtentInTextureSpace(const SurfaceCoordinates& coordinates,
                                        const miVector projected[cornerCount]) {
    FootprintPair uv[cornerCount];
    FootprintPair low{0.0f, 0.0f};
    FootprintPair high{0.0f, 0.0f};
    for (int i = 0; i < cornerCount; ++i) {
        // Corner 2 is the origin of the coordinates, so its own (u, v) is (0, 0). That is why low
        // and high may start at zero and the area below needs only the other three corners.
        uv[i] = coordinates.of(projected[i] - projected[2]);
        low = {std::min(low.u, uv[i].u), std::min(low.v, uv[i].v)};
        high = {std::max(high.u, uv[i].u), std::max(high.v, uv[i].v)};
    }
    FootprintPair extent{high.u - low.u, high.v - low.v};
    const miScalar boxArea = extent.u * extent.v;
    // A box of almost no area keeps its plain extent, which avoids dividing by zero.
    if (boxArea > boxAreaThreshold) {
        // The diagonal from corner 2 to corner 0 splits the quadrilateral into two triangles,
        // whose areas are added.
        const miScalar area = crossArea(uv[0], uv[3]) + crossArea(uv[0], uv[1]);
        // The square root spreads the area ratio evenly over both axes and keeps the box's aspect.
        // A box of 0.2 by 0.1 around a pixel of area 0.005 has the ratio 0.25, so it shrinks by
        // 0.5 to 0.1 by 0.05.
        const miScalar scale = std::sqrt(area / boxArea);
        extent = {extent.u * scale, extent.v * scale};
    }
    return extent;
}

miVector eyeRayTextureFootprint(miState* state, const miVector projected[cornerCount]) {
    const miVector tiny = flat(degenerateSize, degenerateSize);
    if (hasTinyFootprintKind(state)) {
        return tiny;
    }
    miVector dPdu{};
    miVector dPdv{};
    get_derivs(state, &dPdu, &dPdv, DERIVS_CAMERA, 0);
    const SurfaceCoordinates coordinates(dPdu, dPdv);
    if (coordinates.degenerate()) {
        return tiny;
    }
    const FootprintPair extent = pixelExtentInTextureSpace(coordinates, projected);
    // The stored footprint is half the extent on each axis, a radius rather than a width.
    const FootprintPair half = boundedPair(extent.u * 0.5f, extent.v * 0.5f, degenerateSize);
    return flat(half.u, half.v);
}

// Texture-coordinate change per unit length along an edge; 0 for a zero-length edge.
miScalar density(miScalar coordinateChange, miScalar edgeLength) {
    return edgeLength > 0.0f ? std::fabs(coordinateChange) / edgeLength : 0.0f;
}

// The hit triangle's texture density (du, dv per unit length) at the shading
// point, blended from its vertices; false when the triangle's vectors are unknown.
bool triangleDensity(miState* state, FootprintPair& blended) {
    miVector* p[3] = {};
    miVector* t[3] = {};
    // The pointers start as null, so a vector that the renderer reports success for but does not
    // set is still caught. Nothing is written to blended before these checks pass.
    if (!mi_tri_vectors(state, 'p', 0, &p[0], &p[1], &p[2]) ||
        !mi_tri_vectors(state, 't', 0, &t[0], &t[1], &t[2]) ||
        std::find(std::begin(p), std::end(p), nullptr) != std::end(p) ||
        std::find(std::begin(t), std::end(t), nullptr) != std::end(t)) {
        return false;
    }
    miVector P[3];
    for (int i = 0; i < 3; ++i) {
        // Edge lengths are measured after the transform, so an instance's scale enters the
        // density. Only differences of these points are used.
        mi_vector_from_object(state, &P[i], p[i]);
    }
    // Edges 01, 02 and 12.
    const int ends[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    FootprintPair edge[3];
    for (int e = 0; e < 3; ++e) {
        const int i = ends[e][0];
        const int j = ends[e][1];
        const miScalar edgeLength = kelo::length(P[j] - P[i]);
        edge[e] = {density(t[j]->x - t[i]->x, edgeLength), density(t[j]->y - t[i]->y, edgeLength)};
    }
    // Each vertex takes the larger density of the two edges that meet there.
    const int meeting[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    blended = {0.0f, 0.0f};
    for (int vertex = 0; vertex < 3; ++vertex) {
        const FootprintPair& a = edge[meeting[vertex][0]];
        const FootprintPair& b = edge[meeting[vertex][1]];
        // The floor also covers a vertex whose edges have no length or no texture change, where
        // both densities are 0.
        const FootprintPair atVertex = boundedPair(std::max(a.u, b.u), std::max(a.v, b.v), smallestDensity);
        // The barycentric weights blend the vertex densities: weights 0.5, 0.25, 0.25 with u
        // densities 2, 4, 4 give 3.
        blended.u += state->bary[vertex] * atVertex.u;
        blended.v += state->bary[vertex] * atVertex.v;
    }
    return true;
}

} // namespace

void computeEyeRayFilterFootprint(miState* state) {
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (base == nullptr) {
        return;
    }
    miVector P{};
    miVector N{};
    mi_point_to_camera(state, &P, &state->point);
    mi_vector_to_camera(state, &N, &state->normal);
    // The transform to camera space can change the normal's length, and the edge-on threshold is
    // meant for a unit normal.
    N = kelo::normalised(N);
    miVector corners[cornerCount];
    miVector projected[cornerCount];
    pixelCorners(*base, state, corners);
    // The dot product of P and N is the plane constant k, so the plane passes through the shading
    // point.
    if (!projectOntoTangentPlane(state, corners, N, kelo::dot(P, N), projected)) {
        base->pixelFootprint = flat(degenerateSize, degenerateSize);
        base->textureFootprint = flat(degenerateSize, degenerateSize);
        return;
    }
    // Slanted surfaces stretch the projected pixel, so its two diagonals differ and the longer one
    // decides.
    const miScalar diagonal =
        std::max(kelo::length(projected[0] - projected[2]), kelo::length(projected[3] - projected[1]));
    base->pixelFootprint = flat(pixelFraction * diagonal, pixelFraction * diagonal);
    base->textureFootprint = eyeRayTextureFootprint(state, projected);
}

void computeSecondaryRayFilterFootprint(miState* state) {
    VornBaseState* base = kelo::fetchVornBaseState(state);
    if (base == nullptr) {
        return;
    }
    // Distances below 1 count as 1, so the footprint does not vanish close to the ray's origin.
    const miScalar s =
        base->footprintScale * pixelFraction * static_cast<miScalar>(std::max(state->dist, 1.0));
    base->pixelFootprint = flat(s, s);
    FootprintPair densityHere{smallestDensity, smallestDensity};
    // The result may be ignored: on failure densityHere keeps the smallest density it was set to
    // above.
    triangleDensity(state, densityHere);
    // Near grazing angles the footprint would grow without bound; this floor limits the stretch to
    // a factor of 1000.
    const miScalar cosine = std::max(std::fabs(state->dot_nd), smallestCosine);
    // With s = 0.45, a u density of 0.2 and a cosine of 0.5, the u footprint is 0.45 * 0.2 / 0.5 =
    // 0.18.
    base->textureFootprint = flat(s * densityHere.u / cosine, s * densityHere.v / cosine);
}
