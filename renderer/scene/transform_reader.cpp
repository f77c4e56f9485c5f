/*
 * Builds a 4 x 4 matrix in double precision from one of three JSON forms, then stores it in the
 * renderer's scalar type with its inverse. Matrices are row by row and act on row vectors, so the
 * translation sits in elements 12 to 14 and the left factor of a product applies first. The
 * helpers for rotation, look-at and composition depend on that layout.
 */
#include "transform_reader.h"

#include "geometry_bridge.h"
#include "matrix_math.h"

#include <array>
#include <cmath>

namespace vorn::scene {

namespace {

using geometry::Vec3;
using Matrix = std::array<double, 16>;

constexpr double pi = 3.14159265358979323846;

Matrix identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// a then b, for row vectors: a * b.
Matrix multiply(const Matrix& a, const Matrix& b) {
    // Starts at zero because the loop adds into it.
    Matrix product{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            for (int k = 0; k < 4; ++k) {
                product[row * 4 + column] += a[row * 4 + k] * b[k * 4 + column];
            }
        }
    }
    return product;
}

Matrix scaling(const Vec3& s) {
    Matrix m = identity();
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
    return m;
}

// Counter-clockwise about the axis (0 x, 1 y, 2 z) by the angle in degrees.
Matrix rotation(int axis, double degrees) {
    const double c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    // The two axes that turn, in cyclic order. For axis 2 they are x and y, so 90 degrees takes
    // (1, 0, 0) to (0, 1, 0); for axis 1 they are z and x, which keeps the same sense of turning.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    Matrix m = identity();
    m[i * 4 + i] = c;
    m[i * 4 + j] = s;
    m[j * 4 + i] = -s;
    m[j * 4 + j] = c;
    return m;
}

Matrix translation(const Vec3& t) {
    Matrix m = identity();
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    return m;
}

// A number scales uniformly, a vector per axis.
Vec3 scaleOf(const JsonNode& node) {
    if (node.value().is_number()) {
        const double s = node.number();
        return {s, s, s};
    }
    return host::toVec3(node.vector());
}

Matrix composed(const JsonNode& node) {
    // Each step multiplies on the right and so applies after the earlier ones; absent keys leave
    // the matrix as it is. A scale of 2 and a translation of (1, 0, 0) take (1, 0, 0) to (3, 0,
    // 0), the translation itself not being scaled.
    Matrix m = identity();
    if (const auto scale = node.find("scale")) {
        m = multiply(m, scaling(scaleOf(*scale)));
    }
    if (const auto rotate = node.find("rotate")) {
        const Vec3 degrees = host::toVec3(rotate->vector());
        // Turns about x, then y, then z, each about the fixed axes; another order gives a
        // different orientation.
        m = multiply(multiply(multiply(m, rotation(0, degrees.x)), rotation(1, degrees.y)),
                     rotation(2, degrees.z));
    }
    if (const auto translate = node.find("translate")) {
        m = multiply(m, translation(host::toVec3(translate->vector())));
    }
    return m;
}

// The frame at `from` whose -z looks at `to`.
Matrix lookAt(const JsonNode& node) {
    node.allowOnly({"from", "to", "up"});
    const Vec3 from = host::toVec3(node.require("from").vector());
    const Vec3 to = host::toVec3(node.require("to").vector());
    const Vec3 up = host::toVec3(node.require("up").vector());
    const Vec3 z = geometry::normalize(from - to);
    // "up" need not be perpendicular to the view, since the cross product keeps just its sideways
    // direction.
    const Vec3 x = geometry::normalize(geometry::cross(up, z));
    if (geometry::length(from - to) == 0.0 || geometry::length(x) == 0.0) {
        node.fail("\"from\" and \"to\" must differ and \"up\" must not lie along the view");
    }
    // Already of unit length, as z and x are perpendicular unit vectors.
    const Vec3 y = geometry::cross(z, x);
    // The rows are the frame's axes and its origin. From (0, 0, 5) to the origin with up (0, 1,
    // 0), the axes are those of the world and the last row is (0, 0, 5, 1).
    return {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, from.x, from.y, from.z, 1};
}

Matrix explicitMatrix(const JsonNode& node) {
    if (!node.value().is_array() || node.value().size() != 16) {
        node.fail("expected a matrix of 16 numbers");
    }
    Matrix m{};
    const std::vector<JsonNode> numbers = node.elements();
    for (size_t i = 0; i < 16; ++i) {
        m[i] = numbers[i].number();
    }
    return m;
}

Matrix matrixOf(const JsonNode& node) {
    node.allowOnly({"matrix", "lookAt", "scale", "rotate", "translate"});
    const bool composes = node.has("scale") || node.has("rotate") || node.has("translate");
    // The three composing keys count as one form, so they may be combined with each other but not
    // with the other two. An empty object passes and yields the identity.
    if (node.has("matrix") + node.has("lookAt") + composes > 1) {
        node.fail("give one of \"matrix\", \"lookAt\", or scale, rotate and translate");
    }
    if (const auto matrix = node.find("matrix")) {
        return explicitMatrix(*matrix);
    }
    if (const auto frame = node.find("lookAt")) {
        return lookAt(*frame);
    }
    return composed(node);
}

} // namespace

Transform readTransform(const std::optional<JsonNode>& node) {
    const Matrix m = node ? matrixOf(*node) : identity();
    Transform transform{};
    for (size_t i = 0; i < 16; ++i) {
        transform.toWorld[i] = static_cast<miScalar>(m[i]);
    }
    // Inverts the converted matrix, not the double one, so that toObject belongs to the toWorld
    // that is stored. A missing node gives the identity, which has an inverse, so the failure
    // branch has a node to report on.
    if (!host::invertMatrix(transform.toObject, transform.toWorld)) {
        node->fail("the transform cannot be inverted");
    }
    return transform;
}

} // namespace vorn::scene
