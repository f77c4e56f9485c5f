/*
 * Translates what the intersection code found into the fields that shaders read. fillHitState
 * first fills the hit record with texture vectors, triangle vertices and the offset for leaving
 * the surface, then points the state at that record. sceneTriangleVectors and leavingOrigin later
 * read the record back through state.hit, so it must live as long as the state is used. A miss
 * clears that pointer, and both functions then fall back to an answer that needs no record.
 */
#include "hit_state.h"

#include "geometry_bridge.h"
#include "host.h"
#include "matrix_math.h"
#include "scene_tracing.h"
#include "surface_offset.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vorn::host {

namespace {

using geometry::Vec3;

constexpr double pi = 3.14159265358979323846;
// Texture-space determinants smaller than this count as degenerate, which keeps meshDerivatives
// from dividing by almost zero.
constexpr double smallestDeterminant = 1e-12;

// Partial derivatives of the sphere's parameterisation u = 0.5 + atan2(n.z, n.x) / 2pi, v = acos(n.y) / pi.
int sphereDerivatives(const geometry::Sphere& sphere, const Vec3& normal, miVector* derivatives) {
    const double phi = std::atan2(normal.z, normal.x);
    // Rounding can push normal.y slightly beyond 1 or -1, where acos would return NaN, hence the
    // clamp.
    const double theta = std::acos(std::fmax(-1.0, std::fmin(1.0, normal.y)));
    const double r = sphere.radius;
    // One unit of u is a full turn of phi, hence the factor 2 pi r. For radius 1 and normal (1, 0,
    // 0), phi is 0 and theta is pi/2, which gives (0, 0, 2 pi). At the poles sin(theta) is 0 and
    // the vector vanishes.
    derivatives[0] =
        toMiVector(Vec3{-std::sin(theta) * std::sin(phi), 0, std::sin(theta) * std::cos(phi)} * (2 * pi * r));
    // One unit of v is half a turn of theta, hence pi r. The same normal (1, 0, 0) gives (0, -pi,
    // 0), since v grows from the top of the sphere downwards.
    derivatives[1] = toMiVector(
        Vec3{std::cos(theta) * std::cos(phi), -std::sin(theta), std::cos(theta) * std::sin(phi)} * (pi * r));
    return 2;
}

int meshDerivatives(const geometry::SceneGeometry& shapes, uint32_t shape, uint32_t triangle,
                    miVector* derivatives) {
    const geometry::Mesh& mesh = shapes.mesh(shape);
    if (mesh.uvs.empty()) {
        return 0;
    }
    const geometry::Triangle& t = mesh.triangles[triangle];
    Vec3 p[3];
    // The corners are taken at time 0, whatever the time of the ray, as in triangleVectors.
    shapes.positionsAtTime(shape, triangle, 0.0, p);
    const Vec3 dp1 = p[1] - p[0];
    const Vec3 dp2 = p[2] - p[0];
    const Vec3 duv1 = mesh.uvs[t.v[1]] - mesh.uvs[t.v[0]];
    const Vec3 duv2 = mesh.uvs[t.v[2]] - mesh.uvs[t.v[0]];
    // Each edge is its u difference times dP/du plus its v difference times dP/dv; Cramer's rule
    // solves the two equations. With texture corners (0,0), (2,0) and (0,1) the determinant is 2,
    // so dP/du is half of dp1 and dP/dv is dp2.
    const double determinant = duv1.x * duv2.y - duv2.x * duv1.y;
    if (std::fabs(determinant) < smallestDeterminant) {
        return 0;
    }
    derivatives[0] = toMiVector((dp1 * duv2.y - dp2 * duv1.y) * (1.0 / determinant));
    derivatives[1] = toMiVector((dp2 * duv1.x - dp1 * duv2.x) * (1.0 / determinant));
    return 2;
}

// The triangle's vertices in object space and their texture vectors.
void triangleVectors(const geometry::SceneGeometry& shapes, uint32_t shape, uint32_t triangle,
                     const miInstance* instance, miRayHit& record) {
    const geometry::Mesh& mesh = shapes.mesh(shape);
    const geometry::Triangle& t = mesh.triangles[triangle];
    Vec3 p[3];
    shapes.positionsAtTime(shape, triangle, 0.0, p);
    for (int k = 0; k < 3; ++k) {
        const miVector world = toMiVector(p[k]);
        // The corners come in world space and need the instance's matrix to reach object space;
        // without an instance record they stay as they are.
        record.vertexPositions[k] = instance != nullptr ? transformPoint(world, instance->toObject) : world;
        record.vertexTextures[k] = mesh.uvs.empty() ? miVector{} : toMiVector(mesh.uvs[t.v[k]]);
    }
    record.hasTriangle = true;
}

// The type is checked before the cast, so a tag of another kind of item gives null instead of a
// misread record. materialRecord works the same way.
const miInstance* instanceRecord(miTag tag) {
    Database& database = Host::instance().database();
    return database.type(tag) == miDB_INSTANCE ? static_cast<const miInstance*>(database.data(tag)) : nullptr;
}

const miMaterial* materialRecord(miTag tag) {
    Database& database = Host::instance().database();
    return database.type(tag) == miDB_MATERIAL ? static_cast<const miMaterial*>(database.data(tag)) : nullptr;
}

// Returns how many vectors it wrote, which becomes the state's derivCount: two for a sphere, two
// or none for a mesh, one for a strand (its tangent) and none for a plane.
int surfaceDerivatives(const TracedScene& scene, const geometry::Hit& hit, miVector* derivatives) {
    const geometry::SceneGeometry& shapes = scene.geometry();
    switch (shapes.kind(hit.shape)) {
    case geometry::SceneGeometry::Kind::sphere:
        return sphereDerivatives(shapes.sphere(hit.shape), hit.geometricNormal, derivatives);
    case geometry::SceneGeometry::Kind::plane:
        return 0;
    case geometry::SceneGeometry::Kind::mesh:
        return meshDerivatives(shapes, hit.shape, hit.triangle, derivatives);
    case geometry::SceneGeometry::Kind::strands:
        derivatives[0] = toMiVector(hit.tangent);
        return 1;
    }
    return 0;
}

// A strand's own texture vectors; the count the state's texture list holds.
int strandTextures(const geometry::SceneGeometry& shapes, const geometry::Hit& hit, miRayHit& record) {
    const geometry::Strands& strands = shapes.strands(hit.shape);
    const uint32_t strand = shapes.strandOf(hit.shape, hit.triangle);
    // A strand may carry more texture vectors than the record has room for; the surplus is
    // dropped.
    const uint32_t count = std::min<uint32_t>(strands.textureCount, std::size(record.textures));
    for (uint32_t k = 0; k < count; ++k) {
        // The stride is the full textureCount, not the clamped count, because the source array is
        // packed by the former. With 3 vectors per strand, strand 2 starts at element 6.
        record.textures[k] = toMiVector(strands.textures[strand * strands.textureCount + k]);
    }
    // At least 1, because fillRecord has already put the hit's own uv into textures[0], which
    // stays there when the strand has no vectors.
    return std::max<int>(static_cast<int>(count), 1);
}

int fillRecord(const TracedScene& scene, const geometry::Hit& hit, const TracedObject& object,
               miRayHit& record) {
    record.shape = hit.shape;
    record.textures[0] = toMiVector(hit.uv);
    // Cleared for each hit, so that sceneTriangleVectors cannot hand out the vertices of an
    // earlier triangle when the record is used again.
    record.hasTriangle = false;
    if (scene.geometry().kind(hit.shape) == geometry::SceneGeometry::Kind::strands) {
        return strandTextures(scene.geometry(), hit, record);
    }
    if (scene.geometry().kind(hit.shape) == geometry::SceneGeometry::Kind::mesh) {
        triangleVectors(scene.geometry(), hit.shape, hit.triangle, instanceRecord(object.instance), record);
    }
    return 1;
}

// Normals facing the ray: dot_nd is never positive.
void faceTheRay(miState& state, Vec3 normal, Vec3 geometricNormal, const Vec3& direction) {
    state.invertedNormal = 0;
    // The geometric normal alone decides the turn, and both normals turn together, so the shading
    // normal keeps its side relative to the surface.
    if (dot(geometricNormal, direction) > 0) {
        normal = -normal;
        geometricNormal = -geometricNormal;
        state.invertedNormal = 1;
    }
    state.normal = toMiVector(normal);
    state.normalGeom = toMiVector(geometricNormal);
    state.dot_nd = static_cast<miScalar>(dot(normal, direction));
}

} // namespace

void fillHitState(miState& state, const TracedScene& scene, const geometry::Ray& ray,
                  const geometry::Hit& hit, miRayHit& record) {
    const TracedObject& object = scene.object(hit.shape);
    const int textureCount = fillRecord(scene, hit, object, record);
    state.org = toMiVector(ray.origin);
    state.dir = toMiVector(ray.direction);
    state.dist = hit.t;
    state.point = toMiVector(hit.point);
    record.point = state.point;
    // Kept as the intersection code gave it, not turned to the ray as state.normalGeom is;
    // leavingOrigin passes it on together with the leaving direction.
    record.geometricNormal = hit.geometricNormal;
    // The state holds the point in single precision. The distance it moved through that rounding
    // is added to the intersection's own error, so the offset covers both.
    const Vec3 held = toVec3(state.point);
    record.leavingOffset = geometry::offsetDistance(
        held, hit.pointError + geometry::absolute(held - hit.point), hit.geometricNormal);
    state.motion = scene.motionVector(ray, hit);
    faceTheRay(state, hit.normal, hit.geometricNormal, ray.direction);
    state.instance = object.instance;
    state.object = object.object;
    state.material = object.material;
    state.label = object.label;
    // Without a material record the state keeps the volume and environment it came with. A
    // material with no environment of its own likewise leaves the present one in force.
    if (const miMaterial* material = materialRecord(object.material)) {
        state.volume = material->volume;
        if (material->environment != 0) {
            state.environment = material->environment;
        }
    }
    state.lightInstance = 0;
    state.primitive = &record;
    state.hit = &record;
    state.primitiveIndex = hit.triangle;
    state.bary[0] = hit.bary[0];
    state.bary[1] = hit.bary[1];
    state.bary[2] = hit.bary[2];
    state.bary[3] = 0.0f;
    state.texList = record.textures;
    state.textureCount = textureCount;
    state.derivCount = surfaceDerivatives(scene, hit, record.derivatives);
    state.derivs = record.derivatives;
    state.bumpCount = 0;
}

void fillMissState(miState& state, const geometry::Ray& ray) {
    state.org = toMiVector(ray.origin);
    state.dir = toMiVector(ray.direction);
    state.dist = 0.0;
    // A finite stand-off along the ray: from the origin in direction (0, 0, 1) the point is (0, 0,
    // 1000000).
    state.point = toMiVector(ray.origin + ray.direction * 1e6);
    state.motion = miVector{0.0f, 0.0f, 0.0f};
    state.instance = 0;
    state.object = 0;
    state.material = 0;
    state.lightInstance = 0;
    state.primitive = nullptr;
    state.hit = nullptr;
}

// Selects the object-space positions with 'p' or the texture vectors with 't'. Everything is
// checked before the first write, so on miFALSE the three output pointers are untouched. On
// success they point into the hit record itself, not at copies.
miBoolean sceneTriangleVectors(miState* state, int which, miVector** a, miVector** b, miVector** c) {
    const miRayHit* hit = state != nullptr ? state->hit : nullptr;
    if (hit == nullptr || !hit->hasTriangle || a == nullptr || b == nullptr || c == nullptr ||
        (which != 'p' && which != 't')) {
        return miFALSE;
    }
    miVector* vectors = const_cast<miVector*>(which == 'p' ? hit->vertexPositions : hit->vertexTextures);
    *a = &vectors[0];
    *b = &vectors[1];
    *c = &vectors[2];
    return miTRUE;
}

geometry::Vec3 leavingOrigin(const miState& state, geometry::Vec3 direction) {
    const miRayHit* hit = state.hit;
    const Vec3 point = toVec3(state.point);
    // Exact comparison is intended: fillHitState copies state.point into the record, so the two
    // are equal until the state's point is changed. A moved point no longer lies on that surface,
    // and the stored offset would not fit it.
    const bool atHit = hit != nullptr && hit->point.x == state.point.x && hit->point.y == state.point.y &&
                       hit->point.z == state.point.z;
    return atHit ? geometry::offsetOrigin(point, hit->geometricNormal, hit->leavingOffset, direction) : point;
}

} // namespace vorn::host
