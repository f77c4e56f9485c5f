/*
 * Builds a CameraSpec from a camera's JSON node, reporting each mistake at the node that holds it.
 * Later steps lean on earlier ones: the default aspect needs the resolution, the label frame
 * buffers are checked against both pass lists, and the layer channels against the passes and the
 * label list. The helpers count on JsonNode::fail not returning, because the lines after a failed
 * check use the value as if it had passed.
 */
#include "camera_reader.h"

#include "layer_file_names.h"
#include "motion_reader.h"
#include "pass_type_names.h"
#include "render_loop.h"

#include <algorithm>
#include <map>
#include <set>

namespace vorn::scene {

namespace {

// Upper bound of each side of the resolution. The next constant bounds the levels a file may
// state, and the third is the maximum used when a pass states no window.
constexpr long long largestResolution = 16384;
constexpr long long deepestLevel = 4096;
constexpr long long openLevels = 64;

// Ties a JSON key to the FrameBufferInfo field it sets, so that one loop in readPass reads all of
// them.
struct Switch {
    const char* name;
    miInteger FrameBufferInfo::*field;
};

// A key added here must also go into the allowOnly list of readPass.
constexpr Switch switches[] = {{"compositeTransparency", &FrameBufferInfo::compositeTransparency},
                               {"holdOutExcluded", &FrameBufferInfo::holdOutExcluded},
                               {"excludedInReflection", &FrameBufferInfo::excludedInReflection},
                               {"excludedInRefraction", &FrameBufferInfo::excludedInRefraction},
                               {"passThroughReflection", &FrameBufferInfo::passThroughReflection},
                               {"passThroughRefraction", &FrameBufferInfo::passThroughRefraction},
                               {"premultiplyByOpacity", &FrameBufferInfo::premultiplyByOpacity},
                               {"includeShadows", &FrameBufferInfo::includeShadows},
                               {"shadowIgnoresMasks", &FrameBufferInfo::shadowIgnoresMasks}};

// Names of material and non-material passes both come through here, so the reserved name is
// refused in either list.
std::string frameBufferName(const JsonNode& node) {
    std::string name = node.name();
    if (name == host::eyeResultLayer) {
        node.fail(std::string("the frame-buffer name \"") + host::eyeResultLayer +
                  "\" is taken by the eye rays' colours");
    }
    return name;
}

// Without a node the window is 0 to 64; a stated [1, 3] sets minimum 1 and maximum 3. A stated
// level may exceed 64, up to deepestLevel.
void readLevels(const std::optional<JsonNode>& node, miInteger& minimum, miInteger& maximum) {
    minimum = 0;
    maximum = static_cast<miInteger>(openLevels);
    if (!node) {
        return;
    }
    const std::vector<JsonNode> window = node->elements();
    // The count is checked before the elements are indexed; a longer list is refused rather than
    // cut.
    if (window.size() != 2) {
        node->fail("expected a level window [min, max]");
    }
    minimum = static_cast<miInteger>(window[0].integer(0, deepestLevel));
    maximum = static_cast<miInteger>(window[1].integer(0, deepestLevel));
}

miInteger vectorSpace(const std::optional<JsonNode>& node) {
    // A missing node reads as "world" and returns at the next test, so the node->fail further down
    // is reached only when there is a node.
    const std::string space = node ? node->string() : "world";
    if (space == "world") {
        return VECTOR_SPACE_WORLD;
    }
    if (space == "camera") {
        return VECTOR_SPACE_CAMERA;
    }
    if (space != "object") {
        node->fail("the vector space is \"world\", \"camera\" or \"object\", not \"" + space + "\"");
    }
    return VECTOR_SPACE_OBJECT;
}

// Reads one entry of "frameBuffers". Everything except the frame buffer's name and the pass type
// has a default, so a short entry gives switches that are off, open level windows and world space.
PassSpec readPass(const JsonNode& node) {
    node.allowOnly({"frameBuffer", "pass", "passType", "compositeTransparency", "holdOutExcluded",
                    "excludedInReflection", "excludedInRefraction", "passThroughReflection",
                    "passThroughRefraction", "premultiplyByOpacity", "includeShadows", "shadowIgnoresMasks",
                    "reflectionLevels", "refractionLevels", "vectorSpace"});
    PassSpec pass;
    pass.frameBuffer = frameBufferName(node.require("frameBuffer"));
    // Gets the whole entry, not one value, as the type is worked out from the entry's own keys.
    pass.passType = readPassType(node);
    for (const Switch& entry : switches) {
        // The fields are integers, so the boolean is stored as 1 or 0; a missing key counts as
        // false.
        pass.info.*entry.field = node.boolean(entry.name, false) ? 1 : 0;
    }
    readLevels(node.find("reflectionLevels"), pass.info.reflectionLevelMin, pass.info.reflectionLevelMax);
    readLevels(node.find("refractionLevels"), pass.info.refractionLevelMin, pass.info.refractionLevelMax);
    pass.info.vectorSpace = vectorSpace(node.find("vectorSpace"));
    return pass;
}

// Pass masks and the records count the passes in this order, which must be PassType order.
std::vector<PassSpec> readPasses(const std::optional<JsonNode>& node) {
    std::vector<PassSpec> passes;
    if (!node) {
        return passes;
    }
    for (const JsonNode& element : node->elements()) {
        passes.push_back(readPass(element));
        // Comparing with the previous pass is enough, because all before it are already in order.
        // Equal types may follow each other: 2, 2, 5 is accepted, while 2, 5, 3 fails at the third
        // element.
        if (passes.size() > 1 && passes.back().passType < passes[passes.size() - 2].passType) {
            element.fail("the passes must be listed in PassType order: type " +
                         std::to_string(passes.back().passType) + " follows type " +
                         std::to_string(passes[passes.size() - 2].passType));
        }
    }
    return passes;
}

// Both sides are at least 1, which readCamera relies on when it divides width by height.
void readResolution(const JsonNode& node, CameraSpec& camera) {
    const std::vector<JsonNode> size = node.elements();
    if (size.size() != 2) {
        node.fail("expected a resolution [width, height]");
    }
    camera.width = static_cast<miInteger>(size[0].integer(1, largestResolution));
    camera.height = static_cast<miInteger>(size[1].integer(1, largestResolution));
}

// Without a node the camera keeps the clipping distances that CameraSpec starts with.
void readClip(const std::optional<JsonNode>& node, CameraSpec& camera) {
    if (!node) {
        return;
    }
    const std::vector<JsonNode> range = node->elements();
    if (range.size() != 2) {
        node->fail("expected a clipping range [near, far]");
    }
    camera.clipNear = static_cast<miScalar>(range[0].number(0.0, 1e30));
    camera.clipFar = static_cast<miScalar>(range[1].number(0.0, 1e30));
    // Compared after narrowing to float, so distances that differ only as doubles are refused too:
    // 1.0 and 1.00000001 both become 1.0.
    if (camera.clipFar <= camera.clipNear) {
        node->fail("the far clipping distance must lie beyond the near one");
    }
}

// Every frame-buffer name at the nodes, each against the names before it and the reserved files.
void checkFileNames(const std::vector<JsonNode>& names) {
    // File name part -> what writes that file.
    std::map<std::string, std::string> writers{{contactSheetFileName, "the contact sheet"}};
    // Tells a repeated name, which is one shared frame buffer, from two different names that lead
    // to the same file name part, which is the clash looked for here.
    std::set<std::string> seen;
    for (const JsonNode& node : names) {
        const std::string name = node.string();
        if (!seen.insert(name).second) {
            continue; // passes share the frame buffer
        }
        // When the part is already taken, emplace changes nothing and returns the existing entry,
        // so `writer` names the earlier owner in the message. The contact sheet is entered
        // beforehand and clashes in the same way.
        const auto [writer, added] = writers.emplace(fileNamePart(name), "the frame buffer \"" + name + "\"");
        if (!added) {
            node.fail("the frame buffer \"" + name + "\" would write the same files as " + writer->second +
                      " (\"" + writer->first + "\" in their names)");
        }
    }
}

// Collects nodes instead of strings so that checkFileNames can report a clash at its place in the
// scene. Material passes come first, so a clash between the two lists is reported at the
// non-material one.
std::vector<JsonNode> frameBufferNameNodes(const JsonNode& camera) {
    std::vector<JsonNode> names;
    if (const auto passes = camera.find("frameBuffers")) {
        for (const JsonNode& pass : passes->elements()) {
            names.push_back(pass.require("frameBuffer"));
        }
    }
    if (const auto passes = camera.find("nonMaterialPasses")) {
        for (const JsonNode& element : passes->elements()) {
            names.push_back(element);
        }
    }
    return names;
}

bool orthographic(const std::optional<JsonNode>& node) {
    // The default is one of the accepted words, so a missing node cannot reach the node->fail
    // below.
    const std::string projection = node ? node->string() : "perspective";
    if (projection != "perspective" && projection != "orthographic") {
        node->fail("the projection is \"perspective\" or \"orthographic\", not \"" + projection + "\"");
    }
    return projection == "orthographic";
}

// Looks through both pass lists of the camera, so they must be filled before this is called;
// before that every name would seem unknown.
bool isFrameBufferOf(const CameraSpec& camera, const std::string& name) {
    const bool ofPass = std::any_of(camera.passes.begin(), camera.passes.end(),
                                    [&](const PassSpec& pass) { return pass.frameBuffer == name; });
    return ofPass || std::find(camera.nonMaterialPasses.begin(), camera.nonMaterialPasses.end(), name) !=
                         camera.nonMaterialPasses.end();
}

// Each must name a frame buffer of a pass or a non-material pass, once.
std::vector<std::string> readLabelFrameBuffers(const std::optional<JsonNode>& node,
                                               const CameraSpec& camera) {
    std::vector<std::string> labels;
    if (!node) {
        return labels;
    }
    for (const JsonNode& element : node->elements()) {
        const std::string name = element.name();
        if (!isFrameBufferOf(camera, name)) {
            element.fail("\"" + name + "\" is no frame buffer of the camera's passes");
        }
        // A repeat is an error here, unlike in the pass lists, where several passes may share a
        // frame buffer.
        if (std::find(labels.begin(), labels.end(), name) != labels.end()) {
            element.fail("the label frame buffer \"" + name + "\" is listed twice");
        }
        labels.push_back(name);
    }
    return labels;
}

// Per frame buffer (not a label one) the channels of its layer in the EXR file.
std::map<std::string, std::string> readLayerChannels(const std::optional<JsonNode>& node,
                                                     const CameraSpec& camera) {
    std::map<std::string, std::string> channels;
    if (!node) {
        return channels;
    }
    // Has to precede items(), which would also walk an array and hand out its indices "0", "1" and
    // so on as if they were names.
    if (!node->value().is_object()) {
        node->fail("expected an object of frame-buffer names and channels");
    }
    for (const auto& member : node->value().items()) {
        // The path is extended by the member's key so that a message points at the single entry,
        // such as ".../layerChannels/depth", not at the whole object.
        const JsonNode value(member.value(), node->path() + "/" + member.key());
        const std::string letters = value.string();
        if (letters != "RGBA" && letters != "XYZ" && letters != "Y" && letters != "Z") {
            value.fail("the channels are \"RGBA\", \"XYZ\", \"Y\" or \"Z\", not \"" + letters + "\"");
        }
        if (!isFrameBufferOf(camera, member.key())) {
            value.fail("\"" + member.key() + "\" is no frame buffer of the camera's passes");
        }
        // Relies on labelFrameBuffers having been read already; with an empty list a label frame
        // buffer would be accepted here.
        if (std::find(camera.labelFrameBuffers.begin(), camera.labelFrameBuffers.end(), member.key()) !=
            camera.labelFrameBuffers.end()) {
            value.fail("\"" + member.key() +
                       "\" is a label frame buffer, whose layer is its one label channel");
        }
        // Only frame buffers listed in the scene get an entry; the map stays silent about the
        // others.
        channels[member.key()] = letters;
    }
    return channels;
}

} // namespace

// The shader references below are resolved against `names`, so the shader instances have to be in
// it before a camera is read.
CameraSpec readCamera(const JsonNode& node, const SceneNames& names) {
    node.allowOnly({"resolution", "projection", "focal", "aperture", "aspect", "clip", "transform",
                    "motionTransform", "environment", "lens", "volume", "frameBuffers", "nonMaterialPasses",
                    "labelFrameBuffers", "layerChannels"});
    CameraSpec camera;
    readResolution(node.require("resolution"), camera);
    camera.orthographic = orthographic(node.find("projection"));
    camera.focal = static_cast<miScalar>(node.number("focal", 1e-6, 1e6, 1.0));
    camera.aperture = static_cast<miScalar>(node.number("aperture", 1e-6, 1e6, 1.0));
    // The default follows the resolution, 1920 x 1080 giving about 1.778. The cast makes it a
    // floating-point division; in integers it would be 1.
    camera.aspect = static_cast<miScalar>(
        node.number("aspect", 1e-6, 1e6, static_cast<double>(camera.width) / camera.height));
    readClip(node.find("clip"), camera);
    camera.transform = readTransform(node.find("transform"));
    camera.motionTransform = readMotionTransform(node);
    camera.environment = SceneNames::optionalReference(node, "environment", names.shaders, "shader instance");
    camera.lens = SceneNames::optionalReference(node, "lens", names.shaders, "shader instance");
    camera.volume = SceneNames::optionalReference(node, "volume", names.shaders, "shader instance");
    camera.passes = readPasses(node.find("frameBuffers"));
    if (const auto passes = node.find("nonMaterialPasses")) {
        for (const JsonNode& element : passes->elements()) {
            camera.nonMaterialPasses.push_back(frameBufferName(element));
        }
    }
    // Runs over both lists together, since a material and a non-material pass can clash with each
    // other as well.
    checkFileNames(frameBufferNameNodes(node));
    // Comes after both pass lists and before the layer channels, which are checked against its
    // result.
    camera.labelFrameBuffers = readLabelFrameBuffers(node.find("labelFrameBuffers"), camera);
    camera.layerChannels = readLayerChannels(node.find("layerChannels"), camera);
    return camera;
}

} // namespace vorn::scene
