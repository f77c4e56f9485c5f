// For the render suites that check pass values: a scene rendered by
// vornrender and read back, and its layers as vectors.
#pragma once

#include "render_run.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::test {

struct Vector {
    double x, y, z;
};

inline Vector operator+(const Vector& a, const Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vector operator-(const Vector& a, const Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline double dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The red, green and blue of the layer at the pixel.
inline Vector layer(const ExrReadback& image, const std::string& name, int x, int row) {
    return {image.at(name + ".R", x, row), image.at(name + ".G", x, row), image.at(name + ".B", x, row)};
}

inline void expectVector(const Vector& actual, const Vector& expected, double tolerance,
                         const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Renders the scene (as out/scene.exr of the scratch directory) and reads the
// EXR file back; fails the test when either fails.
inline void renderAndRead(const ScratchDirectory& scratch, const std::string& scene, ExrReadback& image) {
    const std::string file = scratch.write("scene.json", scene);
    const RenderRun run =
        runVornrender(scratch, "'" + file + "' -o '" + scratch.file("out") + "' --threads 2");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string error;
    ASSERT_TRUE(readExr(scratch.file("out/scene.exr"), image, error)) << error;
}

} // namespace vorn::test
