/*
 * Finds where rays meet spheres, planes, strands and triangle meshes, leaving the search to Embree
 * but testing the primitives of its own in double precision. The add methods gather shapes, build
 * turns them into an Embree scene whose geometry IDs are the shape indices, and only then do
 * intersect, hitsAlong and occluded find anything. Each of these queries passes a TraceContext in
 * place of Embree's context, through which the callbacks reach the exact ray and store what they
 * find. Triangles are met by Embree itself and their hits completed from the mesh's corners.
 */
#include "scene_geometry.h"

#include "embree_device.h"
#include "shape_motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace vorn::geometry {

namespace {

// Planes are bounded where no ray of a scene reaches.
constexpr double planeExtent = 1e15;

// What a traced ray carries to the callbacks: the ray in double precision
// and, when every hit is wanted, where they go.
struct TraceContext {
    RTCIntersectContext embree; // first, so that Embree's context pointer is ours
    const Ray* ray;
    std::vector<Hit>* hits; // null when only the nearest hit is wanted
    // The nearest hit of a primitive of our own so far, its distance in double
    // precision: Embree's own distance is a float, which cannot tell apart hits
    // that close together. Its whole hit goes to `nearestHit`.
    mutable double nearest;
    // These start values match the empty hit embreeRay makes (no geometry, primitive 0), so
    // holdsOwn is true before anything is met and bound returns the ray's exact tMax, not its
    // float copy.
    mutable uint32_t nearestShape = RTC_INVALID_GEOMETRY_ID;
    mutable uint32_t nearestPrimitive = 0;
    Hit* nearestHit = nullptr;

    // How far a primitive's hit may lie to be the nearer one: nearer than the
    // hit Embree holds. At exactly the nearest distance of a primitive of our
    // own the lower primitive of the same shape wins (the joint of two strand
    // segments), whichever Embree reports first.
    double bound(const RTCRayHit& held, uint32_t shape, uint32_t primitive) const {
        // A triangle is held, whose distance is known only as Embree's float. The minimum keeps
        // `nearest` in force where rounding has put that float beyond it.
        if (!holdsOwn(held.hit)) {
            return std::min(nearest, static_cast<double>(held.ray.tfar));
        }
        const bool winsTie = shape == nearestShape && primitive < nearestPrimitive;
        // One double step past `nearest` lets a hit at exactly that distance through. With segment
        // 4 held at t = 2, segment 3 of the same strands can still take over at t = 2, while
        // segment 5 cannot.
        return winsTie ? std::nextafter(nearest, std::numeric_limits<double>::infinity()) : nearest;
    }
    // Whether the hit Embree holds is the nearest primitive of our own (and
    // not a triangle, of an instanced mesh or not, found after it).
    bool holdsOwn(const RTCHit& held) const {
        // The instance has to be checked as well: an instanced triangle carries the geometry ID of
        // its mesh's own scene, which is 0 there and would otherwise be mistaken for shape 0.
        return held.instID[0] == RTC_INVALID_GEOMETRY_ID && held.geomID == nearestShape &&
               held.primID == nearestPrimitive;
    }
    // Const, with mutable fields behind it, because the callbacks see the context through a const
    // reference. Embree's record of the hit must be updated along with it, or holdsOwn no longer
    // recognises the hit.
    void accept(double t, uint32_t shape, uint32_t primitive) const {
        nearest = t;
        nearestShape = shape;
        nearestPrimitive = primitive;
    }
};

// Holds only for a context embedded in a TraceContext, so every trace of these scenes has to pass
// one.
const TraceContext& contextOf(const RTCIntersectContext* context) {
    return *reinterpret_cast<const TraceContext*>(context);
}

// The largest float not above x. The nearest float to 0.1 is about 0.1000000015, which is too
// large, so the result is the float one step lower.
float below(double x) {
    const auto f = static_cast<float>(x);
    return static_cast<double>(f) > x ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

// The smallest float not below x: 0.7 rounds to about 0.69999999 and is moved one step up, while
// 0.1 already rounds upwards and stays.
float above(double x) {
    const auto f = static_cast<float>(x);
    return static_cast<double>(f) < x ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

// Rounds outward on every side, since a box rounded inward could make Embree skip a primitive that
// the exact test would hit. The zeros fill the structure's alignment fields.
void setBounds(RTCBounds& out, const Bounds& bounds) {
    out = {below(bounds.lower.x), below(bounds.lower.y), below(bounds.lower.z), 0.0f,
           above(bounds.upper.x), above(bounds.upper.y), above(bounds.upper.z), 0.0f};
}

// A plane perpendicular to an axis lies at one coordinate of it; along the
// others it extends without end.
Bounds boundsOf(const Plane& plane) {
    const Vec3& n = plane.normal;
    Bounds bounds{{-planeExtent, -planeExtent, -planeExtent}, {planeExtent, planeExtent, planeExtent}};
    // A normal of (0, 2, 0) passes only the second test and gives a box flat in y; a tilted one
    // such as (0, 1, 1) passes none and keeps the whole extent.
    if (n.y == 0 && n.z == 0) {
        bounds.lower.x = bounds.upper.x = plane.point.x;
    }
    if (n.x == 0 && n.z == 0) {
        bounds.lower.y = bounds.upper.y = plane.point.y;
    }
    if (n.x == 0 && n.y == 0) {
        bounds.lower.z = bounds.upper.z = plane.point.z;
    }
    return bounds;
}

} // namespace

// Embree's calls back into the scene.
struct EmbreeCallbacks {
    static const SceneGeometry::UserShape& userShape(void* pointer) {
        return *static_cast<const SceneGeometry::UserShape*>(pointer);
    }

    static void bounds(const RTCBoundsFunctionArguments* args) {
        const SceneGeometry::UserShape& user = userShape(args->geometryUserPtr);
        setBounds(*args->bounds_o, user.scene->primitiveBounds(user.shape, args->primID));
    }

    // Every crossing of a primitive of our own within the ray's range: a sphere's two roots.
    static void collectCrossings(const SceneGeometry::UserShape& user, uint32_t primitive, Ray ray,
                                 std::vector<Hit>& hits) {
        // Each round starts where the last hit lay, so the loop ends only because shapeHit must
        // not report a hit at exactly tMin again.
        Hit hit;
        while (user.scene->shapeHit(user.shape, primitive, ray, hit)) {
            hits.push_back(hit);
            ray.tMin = hit.t;
        }
    }

    // Treats the arguments as a single ray, which fits because the scenes are traced with
    // rtcIntersect1 and not with ray packets.
    static void intersect(const RTCIntersectFunctionNArguments* args) {
        auto* rayHit = reinterpret_cast<RTCRayHit*>(args->rayhit);
        if (args->valid[0] == 0) {
            return;
        }
        const SceneGeometry::UserShape& user = userShape(args->geometryUserPtr);
        const TraceContext& context = contextOf(args->context);
        // Returning without touching Embree's ray leaves its range at full length, so primitives
        // behind this one are still visited.
        if (context.hits != nullptr) {
            collectCrossings(user, args->primID, *context.ray, *context.hits);
            return;
        }
        Ray nearer = *context.ray;
        nearer.tMax = context.bound(*rayHit, args->geomID, args->primID);
        Hit hit;
        if (user.scene->shapeHit(user.shape, args->primID, nearer, hit)) {
            context.accept(hit.t, args->geomID, args->primID);
            *context.nearestHit = hit;
            // Rounded up so that Embree goes on offering primitives at the same distance or within
            // the float's error of it; bound then decides between them in double precision. A hit
            // at 0.1 leaves tfar at about 0.1000000015.
            rayHit->ray.tfar = above(hit.t);
            rayHit->hit.geomID = args->geomID;
            rayHit->hit.primID = args->primID;
            rayHit->hit.u = rayHit->hit.v = 0.0f;
            // Primitives of our own sit directly in the top scene, so this is the invalid ID that
            // holdsOwn looks for.
            rayHit->hit.instID[0] = args->context->instID[0];
        }
    }

    // Any hit in the exact ray's range is enough, so no nearest one is kept. A tfar of minus
    // infinity is how Embree is told that the ray is blocked, which also ends the search.
    static void occluded(const RTCOccludedFunctionNArguments* args) {
        auto* ray = reinterpret_cast<RTCRay*>(args->ray);
        if (args->valid[0] == 0) {
            return;
        }
        const SceneGeometry::UserShape& user = userShape(args->geometryUserPtr);
        Hit hit;
        if (user.scene->shapeHit(user.shape, args->primID, *contextOf(args->context).ray, hit)) {
            ray->tfar = -std::numeric_limits<float>::infinity();
        }
    }

    // When every hit is wanted, each triangle Embree finds is collected and passed over.
    static void collectTriangle(const RTCFilterFunctionNArguments* args) {
        if (args->valid[0] == 0) {
            return;
        }
        const TraceContext& context = contextOf(args->context);
        RTCHit found{};
        found.u = RTCHitN_u(args->hit, args->N, 0);
        found.v = RTCHitN_v(args->hit, args->N, 0);
        found.primID = RTCHitN_primID(args->hit, args->N, 0);
        found.geomID = RTCHitN_geomID(args->hit, args->N, 0);
        found.instID[0] = args->context->instID[0];
        // For an instanced mesh this is the shape that first caused the mesh's scene to be built,
        // not necessarily the one hit. Only its `scene` may be used here; triangleHit takes the
        // shape from the instance ID.
        const SceneGeometry::UserShape& user = userShape(args->geometryUserPtr);
        user.scene->triangleHit(*context.ray, RTCRayN_tfar(args->ray, args->N, 0), found,
                                context.hits->emplace_back());
        // Rejecting the hit keeps Embree from shortening the ray, so triangles farther along are
        // found too.
        args->valid[0] = 0;
    }
};

namespace {

// The caller owns the returned geometry and must commit and release it. `user` has to point at a
// UserShape that outlives the Embree scene, as the callbacks read it during both the build and the
// traces.
RTCGeometry userGeometry(RTCDevice device, const void* user, size_t primitives) {
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned>(primitives));
    rtcSetGeometryUserData(geometry, const_cast<void*>(user));
    rtcSetGeometryBoundsFunction(geometry, EmbreeCallbacks::bounds, nullptr);
    rtcSetGeometryIntersectFunction(geometry, EmbreeCallbacks::intersect);
    rtcSetGeometryOccludedFunction(geometry, EmbreeCallbacks::occluded);
    return geometry;
}

void setVertices(RTCGeometry geometry, unsigned timeStep, const std::vector<Vec3>& positions) {
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, timeStep, RTC_FORMAT_FLOAT3, 3 * sizeof(float), positions.size()));
    for (size_t k = 0; k < positions.size(); ++k) {
        vertices[3 * k] = static_cast<float>(positions[k].x);
        vertices[3 * k + 1] = static_cast<float>(positions[k].y);
        vertices[3 * k + 2] = static_cast<float>(positions[k].z);
    }
}

// A moving mesh gets its end pose as Embree's second time step.
RTCGeometry triangleGeometry(RTCDevice device, const Mesh& mesh, const Mesh* end, const void* user) {
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    if (end != nullptr) {
        // The second vertex buffer is accepted only once two time steps are declared, so this
        // comes before the buffers are set.
        rtcSetGeometryTimeStepCount(geometry, 2);
    }
    setVertices(geometry, 0, mesh.positions);
    if (end != nullptr) {
        setVertices(geometry, 1, end->positions);
    }
    // The mesh's own triangles, which live as long as the scene.
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, mesh.triangles.data(), 0,
                               sizeof(Triangle), mesh.triangles.size());
    rtcSetGeometryUserData(geometry, const_cast<void*>(user));
    return geometry;
}

RTCRayHit embreeRay(const Ray& ray, RayMask mask) {
    RTCRayHit rayHit{};
    rayHit.ray.org_x = static_cast<float>(ray.origin.x);
    rayHit.ray.org_y = static_cast<float>(ray.origin.y);
    rayHit.ray.org_z = static_cast<float>(ray.origin.z);
    rayHit.ray.dir_x = static_cast<float>(ray.direction.x);
    rayHit.ray.dir_y = static_cast<float>(ray.direction.y);
    rayHit.ray.dir_z = static_cast<float>(ray.direction.z);
    // Triangles are met within the range rounded to single precision; the
    // primitives of our own test the exact range again.
    rayHit.ray.tnear = std::max(0.0f, static_cast<float>(ray.tMin));
    rayHit.ray.tfar = static_cast<float>(ray.tMax);
    rayHit.ray.mask = mask;
    rayHit.ray.time = static_cast<float>(std::clamp(ray.time, 0.0, 1.0));
    // Marks the ray as having met nothing, which intersect tests afterwards. The primitive ID
    // stays 0 from the initialisation, as TraceContext's start values expect.
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return rayHit;
}

// Embree takes only rays whose origin and direction are finite and below its
// largest coordinate; others meet nothing.
bool traceable(const Ray& ray) {
    constexpr double largest = 1.8e18;
    for (const double c :
         {ray.origin.x, ray.origin.y, ray.origin.z, ray.direction.x, ray.direction.y, ray.direction.z}) {
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // turned away along with infinity.
        if (!(std::fabs(c) < largest)) {
            return false;
        }
    }
    // An infinite tMax is allowed, as it is a ray's default, but an infinite tMin or a range that
    // ends before it starts is not.
    return std::isfinite(ray.tMin) && !std::isnan(ray.tMax) && ray.tMax >= ray.tMin;
}

// Keeps the address of `ray`, which must therefore outlive the context. A nearest-hit trace must
// also set `nearestHit` before it starts, since the intersect callback writes through it.
TraceContext traceContext(const Ray& ray, std::vector<Hit>* hits) {
    TraceContext context{};
    rtcInitIntersectContext(&context.embree);
    context.ray = &ray;
    context.hits = hits;
    context.nearest = ray.tMax;
    return context;
}

} // namespace

SceneGeometry::~SceneGeometry() {
    releaseScenes();
}

// Serves both the destructor and a repeated build, so it leaves the members empty and may run
// again without releasing a scene twice.
void SceneGeometry::releaseScenes() {
    if (scene_ != nullptr) {
        rtcReleaseScene(scene_);
        scene_ = nullptr;
    }
    for (const auto& [mesh, scene] : meshScenes_) {
        rtcReleaseScene(scene);
    }
    meshScenes_.clear();
}

// `index` counts within the arrays of one kind, while the returned number counts over all shapes;
// the latter is what hits, ray starts and Embree's IDs use.
uint32_t SceneGeometry::add(Kind kind, uint32_t index, RayMask mask, bool moving) {
    shapes_.push_back({kind, index, mask, moving});
    return static_cast<uint32_t>(shapes_.size() - 1);
}

uint32_t SceneGeometry::addSphere(const Sphere& sphere, RayMask mask) {
    return addSphere(sphere, sphere, mask, false);
}

uint32_t SceneGeometry::addSphere(const Sphere& sphere, const Sphere& end, RayMask mask) {
    return addSphere(sphere, end, mask, true);
}

// A still sphere stores its one pose twice, so that spheres_ and sphereEnds_ stay in step and
// share an index.
uint32_t SceneGeometry::addSphere(const Sphere& sphere, const Sphere& end, RayMask mask, bool moving) {
    spheres_.push_back(sphere);
    sphereEnds_.push_back(end);
    bounds_.extend(geometry::boundsOf(sphere));
    bounds_.extend(geometry::boundsOf(end));
    return add(Kind::sphere, static_cast<uint32_t>(spheres_.size() - 1), mask, moving);
}

uint32_t SceneGeometry::addPlane(const Plane& plane, RayMask mask) {
    return addPlane(plane, plane, mask, false);
}

uint32_t SceneGeometry::addPlane(const Plane& plane, const Plane& end, RayMask mask) {
    return addPlane(plane, end, mask, true);
}

uint32_t SceneGeometry::addPlane(const Plane& plane, const Plane& end, RayMask mask, bool moving) {
    planes_.push_back(plane);
    planeEnds_.push_back(end);
    return add(Kind::plane, static_cast<uint32_t>(planes_.size() - 1), mask, moving);
}

uint32_t SceneGeometry::addMesh(Mesh mesh, RayMask mask) {
    return addMesh(std::move(mesh), Mesh{}, mask);
}

// The end pose counts only when it has as many positions and normals as the start. Otherwise it is
// dropped without a message and the mesh stands still: 10 positions against 8 give a still mesh,
// as does the empty end passed for an unmoving one.
uint32_t SceneGeometry::addMesh(Mesh mesh, Mesh end, RayMask mask) {
    const bool moving = end.positions.size() == mesh.positions.size() && !mesh.positions.empty() &&
                        end.normals.size() == mesh.normals.size();
    if (moving) {
        // Both poses share the start's triangles and texture coordinates, whatever the end brought
        // along, so a triangle index means the same corners at either time.
        end.triangles = mesh.triangles;
        end.uvs = mesh.uvs;
    } else {
        end = Mesh{};
    }
    for (uint32_t t = 0; t < mesh.triangles.size(); ++t) {
        bounds_.extend(geometry::boundsOf(mesh, t));
        if (moving) {
            bounds_.extend(geometry::boundsOf(end, t));
        }
    }
    // Moved only after the bounds were read from it. The three arrays gain one entry each, so a
    // single index reads them all; the empty placement marks a mesh already in world space.
    meshes_.push_back(std::make_shared<const Mesh>(std::move(mesh)));
    meshEnds_.push_back(std::move(end));
    placements_.emplace_back();
    return add(Kind::mesh, static_cast<uint32_t>(meshes_.size() - 1), mask, moving);
}

// `mesh` must not be null. Passing the same pointer again is what lets placements share one Embree
// scene; an equal copy would get its own. The bounds take in only vertices that triangles use.
uint32_t SceneGeometry::addMesh(std::shared_ptr<const Mesh> mesh, const Placement& placement, RayMask mask) {
    for (const Triangle& triangle : mesh->triangles) {
        for (const uint32_t v : triangle.v) {
            bounds_.extend(placement.point(mesh->positions[v]));
        }
    }
    meshes_.push_back(std::move(mesh));
    meshEnds_.emplace_back();
    placements_.push_back(placement);
    return add(Kind::mesh, static_cast<uint32_t>(meshes_.size() - 1), mask, false);
}

uint32_t SceneGeometry::addStrands(Strands strands, RayMask mask) {
    // Segments and their bounds are worked out while `strands` is still whole, before it is moved
    // into the array. A segment's place in this list is its Embree primitive ID.
    strandSegments_.push_back(segmentsOf(strands));
    for (const StrandSegment& segment : strandSegments_.back()) {
        bounds_.extend(geometry::boundsOf(strands, segment));
    }
    strands_.push_back(std::move(strands));
    return add(Kind::strands, static_cast<uint32_t>(strands_.size() - 1), mask, false);
}

// A strand segment's own bounds; for a sphere or plane the poses at times 0
// and 1, which enclose every pose between.
Bounds SceneGeometry::primitiveBounds(uint32_t shape, uint32_t primitive) const {
    const Shape& entry = shapes_[shape];
    if (entry.kind == Kind::strands) {
        return geometry::boundsOf(strands_[entry.index], strandSegments_[entry.index][primitive]);
    }
    if (entry.kind == Kind::plane) {
        Bounds bounds = boundsOf(planes_[entry.index]);
        bounds.extend(boundsOf(planeEnds_[entry.index]));
        return bounds;
    }
    // Only spheres remain, because the bounds callback is set on user geometries and meshes are
    // never made into those.
    Bounds bounds = geometry::boundsOf(spheres_[entry.index]);
    bounds.extend(geometry::boundsOf(sphereEnds_[entry.index]));
    return bounds;
}

void SceneGeometry::positionsAtTime(uint32_t shape, uint32_t triangle, double time,
                                    Vec3 (&positions)[3]) const {
    const Shape& entry = shapes_[shape];
    const Mesh& mesh = *meshes_[entry.index];
    const std::optional<Placement>& placement = placements_[entry.index];
    const uint32_t* v = mesh.triangles[triangle].v;
    for (int k = 0; k < 3; ++k) {
        const Vec3& p = mesh.positions[v[k]];
        // A mesh has a placement or an end pose but never both, as the placed overload of addMesh
        // adds its shape as not moving.
        positions[k] = placement      ? placement->point(p)
                       : entry.moving ? blend(p, meshEnds_[entry.index].positions[v[k]], time)
                                      : p;
    }
}

TriangleCorners SceneGeometry::cornersAtTime(uint32_t shape, uint32_t triangle, double time) const {
    const Shape& entry = shapes_[shape];
    TriangleCorners corners = cornersOf(*meshes_[entry.index], triangle);
    if (const std::optional<Placement>& placement = placements_[entry.index]) {
        for (int k = 0; k < 3; ++k) {
            corners.positions[k] = placement->point(corners.positions[k]);
            // Without normals of its own a mesh gets zero vectors here, so that nothing is
            // normalized that was never set.
            corners.normals[k] = corners.hasNormals ? placement->normal(corners.normals[k]) : Vec3{};
        }
    }
    if (entry.moving) {
        corners = cornersAt(corners, cornersOf(meshEnds_[entry.index], triangle), time);
    }
    return corners;
}

// Builds a mesh's triangles on its first use and afterwards only refers to them: 100 placements of
// one mesh cost one triangle scene and 100 instances. The shape must have a placement, which is
// read unchecked.
RTCGeometry SceneGeometry::instanceGeometry(RTCDevice device, uint32_t shape) {
    const uint32_t index = shapes_[shape].index;
    const Mesh* mesh = meshes_[index].get();
    auto found = meshScenes_.find(mesh);
    if (found == meshScenes_.end()) {
        RTCScene scene = rtcNewScene(device);
        // The inner scene needs the flag as well as the top one, or hitsAlong would not collect
        // instanced triangles.
        rtcSetSceneFlags(scene, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
        RTCGeometry triangles = triangleGeometry(device, *mesh, nullptr, &userShapes_[shape]);
        rtcSetGeometryMask(triangles, everyRay); // the instances' masks decide
        rtcCommitGeometry(triangles);
        rtcAttachGeometry(scene, triangles);
        // The scene holds its own reference once the geometry is attached, so ours is given up.
        rtcReleaseGeometry(triangles);
        rtcCommitScene(scene);
        found = meshScenes_.emplace(mesh, scene).first;
    }
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
    rtcSetGeometryInstancedScene(geometry, found->second);
    // The renderer's row-vector matrix is the column-major one of column vectors.
    rtcSetGeometryTransform(geometry, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, placements_[index]->toWorld);
    return geometry;
}

RTCGeometry SceneGeometry::embreeGeometry(RTCDevice device, uint32_t shape) {
    const Shape& entry = shapes_[shape];
    const UserShape* user = &userShapes_[shape];
    if (entry.kind == Kind::strands) {
        return userGeometry(device, user, strandSegments_[entry.index].size());
    }
    if (entry.kind != Kind::mesh) {
        return userGeometry(device, user, 1);
    }
    if (placements_[entry.index]) {
        return instanceGeometry(device, shape);
    }
    return triangleGeometry(device, *meshes_[entry.index], entry.moving ? &meshEnds_[entry.index] : nullptr,
                            user);
}

// Call it after the last add and before tracing; shapes added later are not met until it runs
// again. A repeated call drops the old scenes and starts afresh.
void SceneGeometry::build() {
    releaseScenes();
    RTCDevice device = embreeDevice();
    userShapes_.clear();
    // Filled completely before any geometry is made, because Embree keeps pointers to the elements
    // and a growing vector would move them. Each also holds `this`, so the object must stay where
    // it is once built.
    for (uint32_t shape = 0; shape < shapes_.size(); ++shape) {
        userShapes_.push_back({this, shape});
    }
    scene_ = rtcNewScene(device);
    // Embree's default triangle test leaves no cracks between triangles that
    // share corners; rays that leave a hit start off its surface by the hit's
    // error bound, so the slower robust mode is not needed. The context filter
    // collects every hit along a ray.
    rtcSetSceneFlags(scene_, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
    for (uint32_t shape = 0; shape < shapes_.size(); ++shape) {
        RTCGeometry geometry = embreeGeometry(device, shape);
        rtcSetGeometryMask(geometry, shapes_[shape].mask);
        rtcCommitGeometry(geometry);
        // Attaching under the shape's own index lets a geometry ID, or an instance ID for a placed
        // mesh, be used as the shape without a lookup.
        rtcAttachGeometryByID(scene_, geometry, shape);
        rtcReleaseGeometry(geometry);
    }
    rtcCommitScene(scene_);
}

// Tests one primitive against the ray's range in double precision, with moving shapes posed at the
// ray's time. `hit` is cleared first and gets its shape even on a miss, so only the return value
// says whether it counts.
bool SceneGeometry::shapeHit(uint32_t shape, uint32_t primitive, const Ray& ray, Hit& hit) const {
    const Shape& entry = shapes_[shape];
    hit = Hit{};
    bool found = false;
    switch (entry.kind) {
    case Kind::sphere: {
        const Sphere& start = spheres_[entry.index];
        found = intersectSphere(entry.moving ? sphereAt(start, sphereEnds_[entry.index], ray.time) : start,
                                ray, hit);
        break;
    }
    case Kind::plane: {
        const Plane& start = planes_[entry.index];
        found = intersectPlane(entry.moving ? planeAt(start, planeEnds_[entry.index], ray.time) : start, ray,
                               hit);
        break;
    }
    case Kind::mesh:
        found = intersectTriangle(cornersAtTime(shape, primitive, ray.time), primitive, ray, hit);
        break;
    case Kind::strands:
        found = strandHit(shape, primitive, ray, hit);
        break;
    }
    hit.shape = shape;
    return found;
}

// Embree supplies only IDs, a distance and the barycentric u and v; the rest of the hit is worked
// out from the corners at the ray's time.
void SceneGeometry::triangleHit(const Ray& ray, float t, const RTCHit& found, Hit& hit) const {
    // An instanced mesh's triangles are reached through the instance, which is the shape.
    const uint32_t shape = found.instID[0] != RTC_INVALID_GEOMETRY_ID ? found.instID[0] : found.geomID;
    fillTriangleHit(cornersAtTime(shape, found.primID, ray.time), found.primID, {t, found.u, found.v}, hit);
    hit.shape = shape;
}

bool SceneGeometry::strandHit(uint32_t shape, uint32_t segment, const Ray& ray, Hit& hit) const {
    const uint32_t index = shapes_[shape].index;
    const std::vector<StrandSegment>& segments = strandSegments_[index];
    // The order of the tests matters: the start's primitive is checked against the list before it
    // indexes it. A ray that starts on no surface carries noShape, which matches no shape, and
    // goes straight to the intersection.
    const bool leaving =
        ray.start.shape == shape && ray.start.primitive < segments.size() &&
        leavesStrandSegment(strands_[index], segments[ray.start.primitive], segments[segment], ray.origin);
    return !leaving && intersectStrandSegment(strands_[index], segments[segment], segment, ray, hit);
}

// A miss, an unbuilt scene or an untraceable ray returns false and leaves `hit` as it was.
bool SceneGeometry::intersect(const Ray& ray, Hit& hit, RayMask mask) const {
    if (scene_ == nullptr || !traceable(ray)) {
        return false;
    }
    TraceContext context = traceContext(ray, nullptr);
    context.nearestHit = &hit;
    RTCRayHit rayHit = embreeRay(ray, mask);
    rtcIntersect1(scene_, &context.embree, &rayHit);
    // Has to come before holdsOwn, which is also true for a ray that met nothing.
    if (rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID) {
        return false;
    }
    // A primitive of our own filled its hit when it accepted it.
    if (context.holdsOwn(rayHit.hit)) {
        return true;
    }
    triangleHit(ray, rayHit.ray.tfar, rayHit.hit, hit);
    return true;
}

void SceneGeometry::hitsAlong(const Ray& ray, RayMask mask, std::vector<Hit>& hits) const {
    hits.clear();
    if (scene_ == nullptr || !traceable(ray)) {
        return;
    }
    TraceContext context = traceContext(ray, &hits);
    // The filter gathers triangles while the intersect callback gathers the other primitives, both
    // into `hits`; rayHit itself is not read afterwards.
    context.embree.filter = EmbreeCallbacks::collectTriangle;
    RTCRayHit rayHit = embreeRay(ray, mask);
    rtcIntersect1(scene_, &context.embree, &rayHit);
    // Embree visits primitives in the order of its tree, not by distance. Shape and triangle break
    // ties, so hits at equal distances do not depend on that order.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return std::tie(a.t, a.shape, a.triangle) < std::tie(b.t, b.shape, b.triangle);
    });
}

// Needs no nearestHit, as the occluded callback keeps its hit to itself. An unbuilt scene or an
// untraceable ray counts as unblocked.
bool SceneGeometry::occluded(const Ray& ray, RayMask mask) const {
    if (scene_ == nullptr || !traceable(ray)) {
        return false;
    }
    TraceContext context = traceContext(ray, nullptr);
    RTCRay embree = embreeRay(ray, mask).ray;
    rtcOccluded1(scene_, &context.embree, &embree);
    // Embree marks a blocked ray with a tfar of minus infinity for triangles too, so one test
    // covers both sorts of primitive.
    return embree.tfar < 0.0f;
}

} // namespace vorn::geometry
