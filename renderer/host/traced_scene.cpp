#include "traced_scene.h"

#include "host.h"

namespace vorn::host {

namespace {

// The record of the given type behind the tag, or null.
template <typename Record> Record* recordOf(miTag tag, miInteger type) {
    Database& database = Host::instance().database();
    if (database.type(tag) != type || database.size(tag) < sizeof(Record)) {
        return nullptr;
    }
    return static_cast<Record*>(database.data(tag));
}

} // namespace

void TracedScene::addVisibility(const Visibility& visibility) {
    for (size_t c = 0; c < rayClassCount; ++c) {
        visible_[c].push_back(visibility[c] ? 1 : 0);
    }
}

void TracedScene::addSphere(const geometry::Sphere& sphere, const TracedObject& object,
                            const Visibility& visibility) {
    geometry_.addSphere(sphere);
    objects_.push_back(object);
    addVisibility(visibility);
}

void TracedScene::addPlane(const geometry::Plane& plane, const TracedObject& object,
                           const Visibility& visibility) {
    geometry_.addPlane(plane);
    objects_.push_back(object);
    addVisibility(visibility);
}

void TracedScene::addMesh(geometry::Mesh mesh, const TracedObject& object, const Visibility& visibility) {
    geometry_.addMesh(std::move(mesh));
    objects_.push_back(object);
    addVisibility(visibility);
}

bool TracedScene::addLight(miTag lightInstance) {
    const auto* record = recordOf<const miInstance>(lightInstance, miDB_INSTANCE);
    const auto* light = record != nullptr ? recordOf<const miLight>(record->item, miDB_LIGHT) : nullptr;
    if (light == nullptr) {
        return false;
    }
    lights_.push_back({lightInstance, record, light});
    allLights_.push_back(lightInstance);
    return true;
}

void TracedScene::setLightList(miTag objectInstance, std::vector<miTag> lights) {
    lightLists_[objectInstance] = std::move(lights);
}

void TracedScene::setCamera(miTag cameraInstance) {
    cameraInstance_ = cameraInstance;
    cameraRecord_ = recordOf<const miInstance>(cameraInstance, miDB_INSTANCE);
    camera_ = cameraRecord_ != nullptr ? recordOf<miCamera>(cameraRecord_->item, miDB_CAMERA) : nullptr;
}

void TracedScene::build() {
    geometry_.build();
}

bool TracedScene::intersect(const geometry::Ray& ray, RayClass rayClass, geometry::Hit& hit) const {
    return geometry_.intersect(ray, hit, &visible_[static_cast<size_t>(rayClass)]);
}

const TracedLight* TracedScene::light(miTag instance) const {
    for (const TracedLight& light : lights_) {
        if (light.instance == instance) {
            return &light;
        }
    }
    return nullptr;
}

const std::vector<miTag>& TracedScene::lightList(miTag objectInstance) const {
    auto found = lightLists_.find(objectInstance);
    return found != lightLists_.end() ? found->second : allLights_;
}

} // namespace vorn::host
