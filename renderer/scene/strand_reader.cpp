/*
 * Turns a JSON description of strands into flat arrays: points and texture vectors of successive
 * strands lie end to end, and firstPoint marks where each strand's points start. The data comes
 * either from the node itself or from a file it names, and both go through the same parser. The
 * first strand fixes the number of texture vectors that the rest must match.
 */
#include "strand_reader.h"

#include "checked_values.h"
#include "geometry_bridge.h"
#include "included_file.h"

namespace vorn::scene {

namespace {

constexpr size_t mostStrands = 1000000;
// With the strand limit this caps an object at 256,000,000 points, which the 32-bit offsets in
// firstPoint can hold.
constexpr size_t mostPointsPerStrand = 256;

void readStrand(const JsonNode& node, geometry::Strands& strands, bool first) {
    node.allowOnly({"points", "textures"});
    const JsonNode pointsNode = node.require("points");
    const std::vector<JsonNode> points = pointsNode.elements();
    if (points.size() < 2 || points.size() > mostPointsPerStrand) {
        pointsNode.fail("a strand has 2 to " + std::to_string(mostPointsPerStrand) + " points");
    }
    // Must come before the strand's points are appended, as the current size is the index of its
    // first point.
    strands.firstPoint.push_back(static_cast<uint32_t>(strands.points.size()));
    for (const JsonNode& point : points) {
        strands.points.push_back(host::toVec3(point.vector()));
    }
    std::vector<JsonNode> textures;
    if (const auto texturesNode = node.find("textures")) {
        textures = texturesNode->elements();
        if (textures.size() > geometry::mostStrandTextures) {
            texturesNode->fail("a strand has at most " + std::to_string(geometry::mostStrandTextures) +
                               " texture vectors");
        }
    }
    // A missing "textures" counts as zero vectors, so a later strand may leave it out just when
    // the first has none. The equal counts let strand k's vectors be found at k * textureCount.
    if (first) {
        strands.textureCount = static_cast<uint32_t>(textures.size());
    } else if (textures.size() != strands.textureCount) {
        node.fail("every strand has as many texture vectors as the first (" +
                  std::to_string(strands.textureCount) + ")");
    }
    for (const JsonNode& texture : textures) {
        strands.textures.push_back(host::toVec3(texture.vector()));
    }
}

geometry::Strands inlineStrands(const JsonNode& node) {
    node.allowOnly({"width", "strands"});
    geometry::Strands strands;
    strands.width = positiveLength(node.require("width"));
    const JsonNode list = node.require("strands");
    const std::vector<JsonNode> elements = list.elements();
    if (elements.empty() || elements.size() > mostStrands) {
        list.fail("an object has 1 to " + std::to_string(mostStrands) + " strands");
    }
    for (size_t k = 0; k < elements.size(); ++k) {
        readStrand(elements[k], strands, k == 0);
    }
    // A closing entry gives the last strand an end like the others: strands of 3 and 2 points
    // yield 0, 3, 5.
    strands.firstPoint.push_back(static_cast<uint32_t>(strands.points.size()));
    return strands;
}

} // namespace

geometry::Strands readStrands(const JsonNode& node, const std::string& directory) {
    if (const auto file = node.find("file")) {
        node.allowOnly({"file"});
        // The file's content is parsed by inlineStrands, which does not allow a "file" key, so
        // included files cannot include others.
        return readIncludedFile(*file, directory, "strands", inlineStrands);
    }
    return inlineStrands(node);
}

} // namespace vorn::scene
