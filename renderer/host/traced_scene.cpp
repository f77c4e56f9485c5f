/*
 * Gathers the shapes, lights and camera of a scene and answers ray queries on them. Each shape
 * goes to geometry_ and its object record to objects_ in the same step, so the shape number in a
 * hit also indexes objects_. Lights and the camera are reached from an instance tag through the
 * instance's item to the typed record. build comes after the shapes and lights are added: it
 * prepares the geometry and then ties object area lights to their shapes. Queries turn their ray
 * class into a mask bit that is matched with the visibility given for each shape.
 */
#include "traced_scene.h"

#include "geometry_bridge.h"
#include "host.h"

namespace vorn::host {

namespace {

// The record of the given type behind the tag, or null.
template <typename Record> Record* recordOf(miTag tag, miInteger type) {
    Database& database = Host::instance().database();
    // The size may exceed the record's, since items can carry data after it, but a smaller item
    // would be read past its end.
    if (database.type(tag) != type || database.size(tag) < sizeof(Record)) {
        return nullptr;
    }
    return static_cast<Record*>(database.data(tag));
}

geometry::RayMask rayBit(RayClass rayClass) {
    // Class 2 gives mask 4, so a shape visible to classes 0 and 2 only has mask 5.
    return 1u << static_cast<unsigned>(rayClass);
}

// A bit per ray class the shape is visible to.
geometry::RayMask rayMaskOf(const Visibility& visibility) {
    geometry::RayMask mask = 0;
    for (size_t c = 0; c < rayClassCount; ++c) {
        mask |= visibility[c] ? rayBit(static_cast<RayClass>(c)) : 0u;
    }
    return mask;
}

} // namespace

TracedScene::~TracedScene() = default;

// The record of the shape just added.
void TracedScene::addRecords(const TracedObject& object) {
    // Must run once for each shape added to geometry_, in the same order; a skipped or extra
    // record would shift the object of every later shape.
    objects_.push_back(object);
}

void TracedScene::addSphere(const geometry::Sphere& sphere, const TracedObject& object,
                            const Visibility& visibility) {
    geometry_.addSphere(sphere, rayMaskOf(visibility));
    addRecords(object);
}

void TracedScene::addPlane(const geometry::Plane& plane, const TracedObject& object,
                           const Visibility& visibility) {
    geometry_.addPlane(plane, rayMaskOf(visibility));
    addRecords(object);
}

void TracedScene::addMesh(geometry::Mesh mesh, const TracedObject& object, const Visibility& visibility) {
    geometry_.addMesh(std::move(mesh), rayMaskOf(visibility));
    addRecords(object);
}

void TracedScene::addStrands(geometry::Strands strands, const TracedObject& object,
                             const Visibility& visibility) {
    geometry_.addStrands(std::move(strands), rayMaskOf(visibility));
    addRecords(object);
}

void TracedScene::addSphere(const geometry::Sphere& sphere, const geometry::Sphere& end,
                            const TracedObject& object, const Visibility& visibility) {
    geometry_.addSphere(sphere, end, rayMaskOf(visibility));
    addRecords(object);
}

void TracedScene::addPlane(const geometry::Plane& plane, const geometry::Plane& end,
                           const TracedObject& object, const Visibility& visibility) {
    geometry_.addPlane(plane, end, rayMaskOf(visibility));
    addRecords(object);
}

void TracedScene::addMesh(geometry::Mesh mesh, geometry::Mesh end, const TracedObject& object,
                          const Visibility& visibility) {
    geometry_.addMesh(std::move(mesh), std::move(end), rayMaskOf(visibility));
    addRecords(object);
}

void TracedScene::addMesh(std::shared_ptr<const geometry::Mesh> mesh, const geometry::Placement& placement,
                          const TracedObject& object, const Visibility& visibility) {
    // The mesh is shared, not copied, so several placements can use one mesh while each gets its
    // own shape number and record.
    geometry_.addMesh(std::move(mesh), placement, rayMaskOf(visibility));
    addRecords(object);
}

bool TracedScene::addLight(miTag lightInstance) {
    // The tag names an instance, whose item must in turn be a light; if either step fails, nothing
    // is added.
    const auto* record = recordOf<const miInstance>(lightInstance, miDB_INSTANCE);
    const auto* light = record != nullptr ? recordOf<const miLight>(record->item, miDB_LIGHT) : nullptr;
    if (light == nullptr) {
        return false;
    }
    // Taken before the push, the size is the index the new light will get. Indices stay right when
    // lights_ grows. A tag added again keeps its first index here.
    lightIndex_.emplace(lightInstance, lights_.size());
    lights_.push_back({lightInstance, record, light, 0, {}});
    allLights_.push_back(lightInstance);
    return true;
}

void TracedScene::setLightList(miTag objectInstance, std::vector<miTag> lights) {
    lightLists_[objectInstance] = std::move(lights);
}

void TracedScene::setCamera(miTag cameraInstance) {
    cameraInstance_ = cameraInstance;
    cameraRecord_ = recordOf<const miInstance>(cameraInstance, miDB_INSTANCE);
    // A tag that names no instance, or an instance of something else, leaves camera_ null, even if
    // an earlier call had set one.
    camera_ = cameraRecord_ != nullptr ? recordOf<miCamera>(cameraRecord_->item, miDB_CAMERA) : nullptr;
}

// The light's object shape is the first scene shape of its object instance.
void TracedScene::findObjectShape(TracedLight& light) const {
    for (uint32_t shape = 0; shape < objects_.size(); ++shape) {
        // Shapes marked lightShape are passed over, so the light is tied to the object's own
        // geometry.
        if (objects_[shape].instance != light.light->object || objects_[shape].lightShape) {
            continue;
        }
        light.objectShape = shape;
        // Only a mesh gets an area table; other kinds of shape just have their number recorded.
        if (geometry_.kind(shape) == geometry::SceneGeometry::Kind::mesh) {
            const size_t triangles = geometry_.mesh(shape).triangles.size();
            double sum = 0.0;
            for (uint32_t t = 0; t < triangles; ++t) {
                geometry::Vec3 p[3];
                geometry_.positionsAtTime(shape, t, 0.0, p);
                // Half the cross product's length is the triangle's area at time 0. The list holds
                // running sums: triangles of area 1, 3 and 2 give 1, 4 and 6, so the last entry is
                // the total and a triangle without area repeats the sum before it.
                sum += 0.5 * geometry::length(geometry::cross(p[1] - p[0], p[2] - p[0]));
                light.cumulativeArea.push_back(sum);
            }
        }
        return;
    }
}

void TracedScene::build() {
    // The object shapes are looked up only here, so a shape added later is not found for its
    // light.
    geometry_.build();
    for (TracedLight& light : lights_) {
        if (light.light->areaKind == miLIGHT_AREA_OBJECT) {
            findObjectShape(light);
        }
    }
}

bool TracedScene::intersect(const geometry::Ray& ray, RayClass rayClass, geometry::Hit& hit) const {
    return geometry_.intersect(ray, hit, rayBit(rayClass));
}

void TracedScene::hitsAlong(const geometry::Ray& ray, RayClass rayClass,
                            std::vector<geometry::Hit>& hits) const {
    geometry_.hitsAlong(ray, rayBit(rayClass), hits);
}

bool TracedScene::occluded(const geometry::Ray& ray, RayClass rayClass) const {
    return geometry_.occluded(ray, rayBit(rayClass));
}

miVector TracedScene::motionVector(const geometry::Ray& ray, const geometry::Hit& hit) const {
    // Indexes by the hit's shape without a check, so the hit must come from this scene. An object
    // without movement passes null.
    const std::optional<Movement>& movement = objects_[hit.shape].movement;
    return motion_.displacement(toMiVector(hit.point), ray.time, movement ? &*movement : nullptr);
}

const TracedLight* TracedScene::light(miTag instance) const {
    const auto found = lightIndex_.find(instance);
    return found != lightIndex_.end() ? &lights_[found->second] : nullptr;
}

const std::vector<miTag>& TracedScene::lightList(miTag objectInstance) const {
    auto found = lightLists_.find(objectInstance);
    // Falls back to all lights only when no list was set; an object given an empty list gets that
    // empty list.
    return found != lightLists_.end() ? found->second : allLights_;
}

} // namespace vorn::host
