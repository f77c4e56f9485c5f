/*
 * Range-checks a JSON number before narrowing it to miScalar, and rejects a vector when its three
 * components are exactly zero, returning it unnormalised otherwise.
 */
#include "checked_values.h"

namespace vorn::scene {

namespace {

constexpr double largestExtent = 1e12;

} // namespace

miScalar positiveLength(const JsonNode& node) {
    return static_cast<miScalar>(node.number(1e-9, largestExtent));
}

miVector direction(const JsonNode& node) {
    const miVector v = node.vector();
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        node.fail("expected a direction, not the zero vector");
    }
    return v;
}

} // namespace vorn::scene
