// The scene as the ray tracer sees it: the shapes in world (internal) space
// with the database records they stand for, the light instances, the light
// lists of the object instances, the camera and the state shaders. The scene
// export builds it once; while rendering it is only read, by every thread.
#pragma once

#include "host_api.h"
#include "scene_geometry.h"
#include "scene_motion.h"
#include "vorn/mi_state.h"

#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vorn::host {

// The kinds of rays an instance can be made invisible to.
enum class RayClass : uint8_t { eye, shadow, reflection, refraction, transparency };
inline constexpr size_t rayClassCount = 5;

using Visibility = std::array<bool, rayClassCount>; // indexed by RayClass

// What a shape stands for in the database.
struct TracedObject {
    miTag instance = 0; // object instance
    miTag object = 0;   // its object item
    miTag material = 0; // its material item, 0 for none
    miUint label = 0;
    std::optional<Movement> movement; // how the instance moves; none when it stays
    bool lightShape = false;          // the shape of a visible light: `instance` is the light instance
};

struct TracedLight {
    miTag instance = 0;
    const miInstance* record = nullptr; // the light instance's transformation
    const miLight* light = nullptr;     // the light item: shader, kind, area shape
    // An object shape: the scene shape of the object, and for a mesh the
    // running sum of its triangles' areas.
    uint32_t objectShape = 0;
    std::vector<double> cumulativeArea;
};

class VORN_HOST_API TracedScene {
  public:
    TracedScene() = default;
    ~TracedScene(); // where the geometry library is linked
    TracedScene(const TracedScene&) = delete;
    TracedScene& operator=(const TracedScene&) = delete;

    void addSphere(const geometry::Sphere& sphere, const TracedObject& object, const Visibility& visibility);
    void addPlane(const geometry::Plane& plane, const TracedObject& object, const Visibility& visibility);
    void addMesh(geometry::Mesh mesh, const TracedObject& object, const Visibility& visibility);
    // A mesh in object space that other objects may share, placed in world space.
    void addMesh(std::shared_ptr<const geometry::Mesh> mesh, const geometry::Placement& placement,
                 const TracedObject& object, const Visibility& visibility);
    void addStrands(geometry::Strands strands, const TracedObject& object, const Visibility& visibility);
    // Shapes that move from their first pose at time 0 to `end` at time 1.
    void addSphere(const geometry::Sphere& sphere, const geometry::Sphere& end, const TracedObject& object,
                   const Visibility& visibility);
    void addPlane(const geometry::Plane& plane, const geometry::Plane& end, const TracedObject& object,
                  const Visibility& visibility);
    void addMesh(geometry::Mesh mesh, geometry::Mesh end, const TracedObject& object,
                 const Visibility& visibility);
    // The light instance must name a light item; false when it does not.
    bool addLight(miTag lightInstance);
    // Without a list of its own an object instance sees every light.
    void setLightList(miTag objectInstance, std::vector<miTag> lights);
    void setCamera(miTag cameraInstance);
    void setStateShaders(std::vector<miTag> shaders) { stateShaders_ = std::move(shaders); }
    SceneMotion& motion() { return motion_; }
    // Builds the intersection structure; call once after the last shape.
    void build();

    // The nearest hit within the ray's range among the shapes visible to the class.
    bool intersect(const geometry::Ray& ray, RayClass rayClass, geometry::Hit& hit) const;
    // Every hit within the ray's range among the shapes visible to the class, nearest first.
    void hitsAlong(const geometry::Ray& ray, RayClass rayClass, std::vector<geometry::Hit>& hits) const;
    // Whether a shape visible to the class lies within the ray's range.
    bool occluded(const geometry::Ray& ray, RayClass rayClass) const;
    const geometry::SceneGeometry& geometry() const { return geometry_; }
    const TracedObject& object(uint32_t shape) const { return objects_[shape]; }
    // Null for a tag that is no light instance of the scene.
    const TracedLight* light(miTag instance) const;
    const std::vector<miTag>& lightList(miTag objectInstance) const;
    miTag cameraInstance() const { return cameraInstance_; }
    miCamera* camera() const { return camera_; }
    const miInstance* cameraRecord() const { return cameraRecord_; }
    const std::vector<miTag>& stateShaders() const { return stateShaders_; }
    const SceneMotion& motion() const { return motion_; }
    // The motion vector of a hit at the ray's time.
    miVector motionVector(const geometry::Ray& ray, const geometry::Hit& hit) const;

  private:
    void addRecords(const TracedObject& object);
    void findObjectShape(TracedLight& light) const;

    geometry::SceneGeometry geometry_;
    std::vector<TracedObject> objects_; // per shape
    std::vector<TracedLight> lights_;
    std::unordered_map<miTag, size_t> lightIndex_; // light instance -> its entry in lights_
    std::vector<miTag> allLights_;
    std::map<miTag, std::vector<miTag>> lightLists_;
    miTag cameraInstance_ = 0;
    miCamera* camera_ = nullptr;
    const miInstance* cameraRecord_ = nullptr;
    std::vector<miTag> stateShaders_;
    SceneMotion motion_;
};

} // namespace vorn::host
