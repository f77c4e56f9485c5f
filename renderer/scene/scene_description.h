// A scene file as read and checked: every name it uses resolves, every count,
// index and size is in range. The export builds the renderer's scene from it.
#pragma once

#include "image_source_reader.h"
#include "kelo/keloFrameBufferTypes.h"
#include "light_profile_reader.h"
#include "shader_declarations.h"
#include "shapes.h"
#include "strands.h"
#include "traced_scene.h"
#include "transform_reader.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vorn::scene {

struct ShaderSpec {
    std::string name;
    std::string exportName;
    const host::ShaderDeclaration* declaration = nullptr;
    nlohmann::json parameters = nlohmann::json::object();
    std::string instancePath;              // of the instance, for messages
    std::string path;                      // of the parameters, for messages
    std::vector<std::string> dependencies; // instances it connects to or names: created first
    miInteger callType = miCT_MATERIAL;    // from how the scene uses it
    miInteger resultSize = 16;             // bytes of its result, from the declared result type
    std::string light;                     // for a light shader: the first light that uses it
};

// A texture image of the scene, read from its file.
struct TextureSpec {
    std::string name;
    std::string path; // the image file, read by the texture system when first looked up
    bool displayEncoded = false;
};

struct MaterialSpec {
    std::string name;
    std::string shader;
    std::string shadow;
    std::string environment;
    std::string volume;
    std::string displacement; // moves the vertices of the material's meshes
    std::string passMask;
};

struct PassSpec {
    std::string frameBuffer;
    miInteger passType = 0;
    FrameBufferInfo info{}; // everything but the name's tag
};

struct CameraSpec {
    bool orthographic = false;
    miInteger width = 0;
    miInteger height = 0;
    miScalar focal = 1.0f;
    miScalar aperture = 1.0f;
    miScalar aspect = 1.0f;
    miScalar clipNear = 0.001f;
    miScalar clipFar = 1e6f;
    Transform transform{};
    std::optional<Transform> motionTransform; // camera to world at time 1
    std::string environment;
    std::string lens;
    std::string volume; // the volume shader of eye rays, handed on to the rays that follow them
    std::vector<PassSpec> passes;
    std::vector<std::string> nonMaterialPasses;
    std::vector<std::string> labelFrameBuffers;       // frame buffers holding integer labels
    std::map<std::string, std::string> layerChannels; // per frame buffer its EXR channels: "XYZ", "Y", "Z"
};

// One element of a user-data chain: its words, the magic first.
using UserDataBlock = std::vector<uint32_t>;

enum class ShapeKind { sphere, plane, mesh, strands };

struct ObjectSpec {
    std::string name;
    ShapeKind kind = ShapeKind::sphere;
    geometry::Sphere sphere;
    geometry::Plane plane;
    std::shared_ptr<const geometry::Mesh> mesh; // one for every object naming the same mesh file
    geometry::Strands strands;
    std::string material;
    Transform transform{};
    std::optional<Transform> motionTransform; // object to world at time 1
    host::Visibility visible{true, true, true, true, true};
    std::optional<std::vector<std::string>> lights; // every light when absent
    std::string passMask;
    miUint label = 0;
    std::vector<UserDataBlock> userData;
};

struct LightSpec {
    std::string name;
    std::string shader;
    miInteger kind = 0; // 0 point, 1 directional, 2 spot
    Transform transform{};
    miLight shape{};         // the area fields: kind, edges, normal, radius, length, samples; bounds
    std::string shapeObject; // the object an object shape is the surface of
    std::string passMask;
    std::vector<UserDataBlock> userData;
};

// A volume primitive: its shader (of another library), the material whose
// volume shader renders it, its placement and visibility.
struct VolumeSpec {
    std::string name;
    std::string primitive;
    std::string material;
    Transform transform{};
    host::Visibility visible{true, true, true, true, true};
    std::string passMask;
};

struct OptionsSpec {
    bool trace = true;
    miInteger traceDepth = 4;
    miInteger reflectionDepth = 4;
    miInteger refractionDepth = 4;
    miUchar shadow = 1; // 0 off, 's' segments, 1 on
    bool shadowMaps = false;
    miInteger samplesPerPixel = 1;
    miInteger threads = 0; // 0: one per core
    std::map<std::string, bool> stringOptions;
    std::vector<std::string> stateShaders;
    bool motion = false; // the motion switch: objects and the camera move over the shutter
    double shutterOpen = 0.0;
    double shutterClose = 1.0;
    bool finalGather = false;      // gathered light and occlusion at shaded points
    miInteger finalGatherRays = 0; // rays of one gathering; 0 the renderer's default
};

struct SceneDescription {
    OptionsSpec options;
    ShaderSpec base; // the base library's state shader
    CameraSpec camera;
    std::vector<TextureSpec> textures;
    std::vector<ShaderSpec> shaders; // in an order that creates sources first
    std::vector<MaterialSpec> materials;
    std::vector<LightSpec> lights;
    std::vector<LightProfileSpec> lightProfiles;
    std::vector<ObjectSpec> objects;
    std::vector<VolumeSpec> volumes;
    std::vector<ImageSourceSpec> imageSources;
};

} // namespace vorn::scene
