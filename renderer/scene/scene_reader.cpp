/*
 * Turns the parsed JSON of a scene into a SceneDescription. A first pass collects the names each
 * section defines, and a second reads the sections one by one, checking references against those
 * names. The order in readScene matters: the camera supplies the frame-buffer list that pass masks
 * need, and the shaders must be read before the volumes. Checks that span several sections run
 * last, on the finished description. A problem leaves as an exception that carries the path of the
 * offending value, so no partial description is returned.
 */
#include "scene_reader.h"

#include "camera_reader.h"
#include "frame_buffer_state_default.h"
#include "geometry_memory.h"
#include "image_memory.h"
#include "image_source_reader.h"
#include "light_profile_reader.h"
#include "light_reader.h"
#include "motion_reader.h"
#include "object_reader.h"
#include "pass_mask_reader.h"
#include "quoted_name.h"
#include "shader_roles.h"
#include "texture_reader.h"
#include "volume_reader.h"

#include <climits>

namespace vorn::scene {

namespace {

constexpr long long largestSampleCount = 1024;
constexpr long long mostThreads = 256;
constexpr long long deepestTrace = 64;
constexpr long long mostGatherRays = 1024;

// A missing list counts as an empty one. For the names "a", "b", "a" the third insert returns
// false, so the error points at the later of the two uses.
std::set<std::string> uniqueNames(const std::optional<JsonNode>& list) {
    std::set<std::string> names;
    if (!list) {
        return names;
    }
    for (const JsonNode& element : list->elements()) {
        const JsonNode name = element.require("name");
        if (!names.insert(name.name()).second) {
            name.fail("the name " + host::quotedName(name.string()) + " is used twice");
        }
    }
    return names;
}

// A geometry parameter names a volume or an image source: no name may be both.
void checkGeometryNames(const JsonNode& root, const SceneNames& names) {
    const std::optional<JsonNode> sources = root.find("imageSources");
    for (const JsonNode& element : sources ? sources->elements() : std::vector<JsonNode>{}) {
        const JsonNode name = element.require("name");
        // Walking one of the two lists is enough to find a shared name. The volumes must have been
        // collected by now, and the error lands on the image source.
        if (names.volumes.count(name.name()) != 0) {
            name.fail("the name " + host::quotedName(name.name()) +
                      " is also a volume's; volumes and image sources share their names");
        }
    }
}

SceneNames collectNames(const JsonNode& root) {
    // The initializers follow the member order of SceneNames. The sets all have the same type, so
    // two swapped lines would still compile and references would be checked against the wrong
    // section. The last member, frameBuffers, stays empty until readScene has read the camera.
    SceneNames names{uniqueNames(root.find("shaders")),
                     uniqueNames(root.find("materials")),
                     uniqueNames(root.find("lights")),
                     uniqueNames(root.find("lightProfiles")),
                     uniqueNames(root.find("objects")),
                     uniqueNames(root.find("textures")),
                     uniqueNames(root.find("volumes")),
                     uniqueNames(root.find("imageSources")),
                     {}};
    checkGeometryNames(root, names);
    return names;
}

// A missing key means "on". The result is a code and not a flag: 0 for off, 1 for on and the
// character 's' for segments.
miUchar shadowMode(const std::optional<JsonNode>& node) {
    const std::string mode = node ? node->string() : "on";
    if (mode == "on") {
        return 1;
    }
    if (mode == "segments") {
        return 's';
    }
    // `node` is set here, since a missing one became "on" and has already returned.
    if (mode != "off") {
        node->fail("the shadow mode is \"off\", \"on\" or \"segments\", not \"" + mode + "\"");
    }
    return 0;
}

std::map<std::string, bool> stringOptions(const std::optional<JsonNode>& node) {
    std::map<std::string, bool> options;
    if (!node) {
        return options;
    }
    if (!node->value().is_object()) {
        node->fail("expected an object of boolean string options");
    }
    for (const auto& member : node->value().items()) {
        // The path is put together by hand because the loop runs over the raw JSON object: the
        // object's own path, a slash and the option's key. An error then names the single option
        // and not the whole object.
        const JsonNode value(member.value(), node->path() + "/" + member.key());
        if (!member.value().is_boolean()) {
            value.fail("only boolean string options are supported");
        }
        options[member.key()] = value.boolean();
    }
    return options;
}

// The final-gather switch and its ray count.
void readFinalGatherOptions(const JsonNode& node, OptionsSpec& options) {
    options.finalGather = node.boolean("finalGather", false);
    // The default 0 lies outside the accepted range, which starts at 1, so 0 stands for a scene
    // that gives no ray count.
    options.finalGatherRays = static_cast<miInteger>(node.integer("finalGatherRays", 1, mostGatherRays, 0));
}

OptionsSpec readOptions(const std::optional<JsonNode>& node, const SceneNames& names,
                        const SceneOverrides& overrides) {
    OptionsSpec options;
    if (node) {
        // The keys that readMotionOptions and readFinalGatherOptions read have to be listed here
        // as well, or a scene that uses them is rejected before those functions run.
        node->allowOnly({"samplesPerPixel", "threads", "trace", "traceDepth", "reflectionDepth",
                         "refractionDepth", "shadows", "shadowMaps", "stringOptions", "stateShaders",
                         "motion", "shutter", "finalGather", "finalGatherRays"});
        options.samplesPerPixel =
            static_cast<miInteger>(node->integer("samplesPerPixel", 1, largestSampleCount, 1));
        // As with the gather rays, the default 0 lies below the smallest accepted value and means
        // that the scene names no thread count.
        options.threads = static_cast<miInteger>(node->integer("threads", 1, mostThreads, 0));
        options.trace = node->boolean("trace", true);
        options.traceDepth = static_cast<miInteger>(node->integer("traceDepth", 0, deepestTrace, 4));
        options.reflectionDepth =
            static_cast<miInteger>(node->integer("reflectionDepth", 0, deepestTrace, 4));
        options.refractionDepth =
            static_cast<miInteger>(node->integer("refractionDepth", 0, deepestTrace, 4));
        options.shadow = shadowMode(node->find("shadows"));
        options.shadowMaps = node->boolean("shadowMaps", false);
        options.stringOptions = stringOptions(node->find("stringOptions"));
        readMotionOptions(*node, options);
        readFinalGatherOptions(*node, options);
        if (const auto stateShaders = node->find("stateShaders")) {
            for (const JsonNode& element : stateShaders->elements()) {
                // The shader names were collected beforehand, so the options may refer to
                // instances whose own entries are read later. The list keeps the scene's order.
                options.stateShaders.push_back(
                    SceneNames::reference(element, names.shaders, "shader instance"));
            }
        }
    }
    // The overrides are applied outside the block above, so they count even for a scene without an
    // options section. With 16 samples in the scene and 4 in the overrides, the result is 4.
    options.threads = overrides.threads.value_or(options.threads);
    options.samplesPerPixel = overrides.samplesPerPixel.value_or(options.samplesPerPixel);
    return options;
}

// Only the name and the surface shader are required. The other four shader slots hold an empty
// string when their key is missing, and a name that is given must belong to a shader instance.
MaterialSpec readMaterial(const JsonNode& node, const SceneNames& names) {
    node.allowOnly(
        {"name", "shader", "shadow", "environment", "volume", "displacement", "passMask", "passes"});
    MaterialSpec material;
    material.name = node.require("name").name();
    material.shader = SceneNames::reference(node.require("shader"), names.shaders, "shader instance");
    material.shadow = SceneNames::optionalReference(node, "shadow", names.shaders, "shader instance");
    material.environment =
        SceneNames::optionalReference(node, "environment", names.shaders, "shader instance");
    material.volume = SceneNames::optionalReference(node, "volume", names.shaders, "shader instance");
    material.displacement =
        SceneNames::optionalReference(node, "displacement", names.shaders, "shader instance");
    // Needs names.frameBuffers filled in, so materials can be read only after the camera.
    material.passMask = readPassMask(node, names.frameBuffers);
    return material;
}

// Reads each element of an optional list with `read`, and gives an empty vector when the list is
// missing. Element k of the JSON becomes entry k of the result, which checkLightObjects relies on
// to find its way back.
template <typename Spec, typename Read>
std::vector<Spec> readList(const std::optional<JsonNode>& node, const Read& read) {
    std::vector<Spec> specs;
    if (node) {
        for (const JsonNode& element : node->elements()) {
            specs.push_back(read(element));
        }
    }
    return specs;
}

// An object shape lies on a finite surface.
void checkLightObjects(const JsonNode& root, const SceneDescription& scene) {
    for (size_t k = 0; k < scene.lights.size(); ++k) {
        // Empty for a light without an object shape, which the test on the name below passes over.
        const std::string& name = scene.lights[k].shapeObject;
        for (const ObjectSpec& object : scene.objects) {
            const bool surface = object.kind == ShapeKind::sphere || object.kind == ShapeKind::mesh;
            if (!name.empty() && object.name == name && !surface) {
                // The description holds no JSON paths, so the node is looked up again by position:
                // a fault in scene.lights[2] is reported at the object key of the third light's
                // area.
                root.require("lights").elements()[k].require("area").require("object").fail(
                    "an object shape is a sphere or a mesh, and \"" + name + "\" is not");
            }
        }
    }
}

void checkSampleCount(const JsonNode& root, const SceneDescription& scene) {
    // The cast makes the whole product 64 bits wide, so it can be compared with INT_MAX before
    // anything overflows. 1920 x 1080 x 1024 gives 2123366400, which passes, while 1920 x 1200 x
    // 1024 gives 2359296000 and is refused. The sample count is the one after the overrides.
    const long long samples =
        static_cast<long long>(scene.camera.width) * scene.camera.height * scene.options.samplesPerPixel;
    if (samples > INT_MAX) {
        root.require("camera")
            .require("resolution")
            .fail("the image has more than " + std::to_string(INT_MAX) +
                  " samples (width x height x samples per pixel)");
    }
}

} // namespace

SceneDescription readScene(const nlohmann::json& json, const std::string& directory,
                           const SceneOverrides& overrides, const DeclarationLookup& declarations) {
    const JsonNode root(json, "");
    root.allowOnly({"options", "base", "camera", "textures", "shaders", "materials", "lights",
                    "lightProfiles", "objects", "volumes", "imageSources"});
    SceneNames names = collectNames(root);
    SceneDescription scene;
    scene.options = readOptions(root.find("options"), names, overrides);
    scene.base = readBaseSettings(root.find("base"), declarations);
    scene.camera = readCamera(root.require("camera"), names);
    // Must come before the materials and objects, whose readers take these names. A buffer used by
    // two passes is entered twice, because a mask has one position per pass.
    for (const PassSpec& pass : scene.camera.passes) {
        names.frameBuffers.push_back(pass.frameBuffer);
    }
    scene.textures = readList<TextureSpec>(
        root.find("textures"), [&](const JsonNode& node) { return readTexture(node, directory); });
    scene.shaders = readShaders(root.find("shaders"), names, declarations);
    scene.materials = readList<MaterialSpec>(root.find("materials"),
                                             [&](const JsonNode& node) { return readMaterial(node, names); });
    scene.lights = readList<LightSpec>(root.find("lights"),
                                       [&](const JsonNode& node) { return readLight(node, names); });
    scene.lightProfiles = readList<LightProfileSpec>(root.find("lightProfiles"), readLightProfile);
    // Works on the raw JSON, before readObject builds any object. The second call, after the
    // volumes, takes the description itself, when objects and volumes are both in it.
    checkGeometryMemory(root.find("objects"), availableMemory());
    // One instance is shared by the readObject calls for the whole list.
    MeshFiles meshes(directory);
    scene.objects = readList<ObjectSpec>(root.find("objects"), [&](const JsonNode& node) {
        return readObject(node, names, directory, meshes);
    });
    // Takes the shaders already read, so it cannot move above readShaders.
    scene.volumes = readVolumes(root.find("volumes"), names, scene.shaders);
    checkGeometryMemory(scene, availableMemory());
    scene.imageSources = readList<ImageSourceSpec>(
        root.find("imageSources"), [&](const JsonNode& node) { return readImageSource(node, names); });
    // From here on the steps take the whole description, so they must follow the reading of the
    // last section.
    addFrameBufferStateShader(scene, declarations);
    applyShaderRoles(scene);
    checkLightObjects(root, scene);
    checkSampleCount(root, scene);
    checkImageMemory(scene, availableMemory());
    return scene;
}

} // namespace vorn::scene
