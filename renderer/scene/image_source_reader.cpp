/*
 * Reads one image source from its JSON node, checking the shape of the data as it goes. Both
 * four-vector members share one reader, and the corners must span an area before the rest is read.
 */
#include "image_source_reader.h"

#include <cmath>

namespace vorn::scene {

namespace {

std::array<miVector, 4> fourVectors(const JsonNode& node, const char* what) {
    const std::vector<JsonNode> elements = node.elements();
    if (elements.size() != 4) {
        node.fail(std::string("an image source has four ") + what);
    }
    // The array is fixed at four, so the count has to be checked before this loop.
    std::array<miVector, 4> vectors{};
    for (size_t k = 0; k < 4; ++k) {
        vectors[k] = elements[k].vector();
    }
    return vectors;
}

miVector minus(const miVector& a, const miVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The edges B - A and D - A must not be parallel (nor of length 0).
void requireRectangle(const JsonNode& node, const std::array<miVector, 4>& c) {
    const miVector e1 = minus(c[1], c[0]);
    const miVector e2 = minus(c[3], c[0]);
    // The length of the cross product is the area the edges span. A (0,0,0), B (2,0,0), D (0,3,0)
    // give (0,0,6), so 6; with D at (4,0,0) it is 0 and refused.
    const double nx = static_cast<double>(e1.y) * e2.z - static_cast<double>(e1.z) * e2.y;
    const double ny = static_cast<double>(e1.z) * e2.x - static_cast<double>(e1.x) * e2.z;
    const double nz = static_cast<double>(e1.x) * e2.y - static_cast<double>(e1.y) * e2.x;
    // Written as a negation so that a NaN length is refused too.
    if (!(std::sqrt(nx * nx + ny * ny + nz * nz) > 1e-12)) {
        node.fail("the corners of an image source span no rectangle");
    }
}

} // namespace

ImageSourceSpec readImageSource(const JsonNode& node, const SceneNames& names) {
    node.allowOnly({"name", "corners", "uvs", "material"});
    ImageSourceSpec source;
    source.name = node.require("name").name();
    const JsonNode corners = node.require("corners");
    source.corners = fourVectors(corners, "corners");
    requireRectangle(corners, source.corners);
    source.uvs = fourVectors(node.require("uvs"), "texture coordinates");
    source.material = SceneNames::reference(node.require("material"), names.materials, "material");
    return source;
}

} // namespace vorn::scene
