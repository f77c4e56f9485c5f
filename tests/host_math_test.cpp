// The host's sampling and coordinate services: mi_sample, mi_random, the space
// transforms and the matrix helpers.
#include "host_test.h"

#include <cmath>

namespace {

using vorn::test::HostTest;

using HostMathTest = HostTest;

// Three points are drawn from one counter: the first goes to first, the later two to again. The
// fourth call returns false because count is 3, which ends the loop, and the counter stays at 3,
// so a refused call does not advance it.
TEST_F(HostMathTest, SampleGivesTheSameNumbersPerCounterUntilTheCountIsDone) {
    double first[2] = {};
    double again[2] = {};
    miInteger counter = 0;
    miUint count = 3;
    int given = 0;
    while (mi_sample(given == 0 ? first : again, &counter, state(), 2, &count)) {
        for (double value : again) {
            EXPECT_GE(value, 0.0);
            EXPECT_LT(value, 1.0);
        }
        ++given;
    }
    EXPECT_EQ(given, 3);
    EXPECT_EQ(counter, 3);
    // A new counter starting at 0 with the same state must give the first point exactly. The
    // numbers therefore depend on the state and the counter, not on how many samples were drawn
    // before.
    miInteger restart = 0;
    double repeated[2] = {};
    ASSERT_TRUE(mi_sample(repeated, &restart, state(), 2, &count));
    EXPECT_EQ(repeated[0], first[0]);
    EXPECT_EQ(repeated[1], first[1]);
    EXPECT_FALSE(mi_sample(repeated, &restart, state(), 0, &count));
    EXPECT_FALSE(mi_sample(repeated, nullptr, state(), 2, &count));
}

// Neighbouring eye samples (the samples of neighbouring pixels) draw unrelated
// points: their first points spread over the whole range in every dimension,
// where a shared sequence would give them all nearly the same point.
TEST_F(HostMathTest, NeighbouringSamplesDrawUnrelatedPoints) {
    // With 64 points in 8 bins, about 8 fall into each bin of a dimension, so an empty bin is a
    // sign of clustered points.
    constexpr int samples = 64;
    constexpr int bins = 8;
    bool filled[2][bins] = {};
    for (int sample = 1; sample <= samples; ++sample) {
        state()->sampleNumber = sample;
        miInteger counter = 0;
        double point[2] = {};
        ASSERT_TRUE(mi_sample(point, &counter, state(), 2, nullptr));
        for (int d = 0; d < 2; ++d) {
            // The index stays inside the array because a sample is below 1: 0.99 * 8 is 7.92 and
            // becomes 7, while 1.0 would index past the end.
            filled[d][static_cast<int>(point[d] * bins)] = true;
        }
        double again[2] = {};
        // Resetting the counter while sampleNumber stays the same must repeat the point, so the
        // spread comes from the sample number and not from hidden state.
        counter = 0;
        ASSERT_TRUE(mi_sample(again, &counter, state(), 2, nullptr));
        EXPECT_EQ(again[0], point[0]);
        EXPECT_EQ(again[1], point[1]);
    }
    for (int d = 0; d < 2; ++d) {
        for (int b = 0; b < bins; ++b) {
            EXPECT_TRUE(filled[d][b]) << "dimension " << d << " bin " << b;
        }
    }
}

TEST_F(HostMathTest, SeedingTheGlobalGeneratorRepeatsItsSequence) {
    mi_srandom(1);
    const double a = mi_random();
    const double b = mi_random();
    mi_srandom(1);
    EXPECT_EQ(mi_random(), a);
    EXPECT_EQ(mi_random(), b);
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 1.0);
}

TEST_F(HostMathTest, ObjectSpaceComesFromTheStatesInstanceInPlace) {
    const miTag instance = addInstance(addItem<miObject>(miDB_OBJECT));
    miInstance& record = item<miInstance>(instance);
    // Object space is world space scaled by 2 along x and moved by (1, 0, 0).
    record.toObject[0] = 0.5f;
    // The matrices are set separately and must stay inverses of each other. The translation sits
    // in elements 12 to 14: x = 3 goes to 3 * 0.5 - 0.5 = 1, and back to 1 * 2 + 1 = 3.
    record.toObject[12] = -0.5f;
    record.toWorld[0] = 2.0f;
    record.toWorld[12] = 1.0f;
    state()->instance = instance;

    miVector p{3.0f, 1.0f, 0.0f};
    // Input and output are the same vector here and below, so a transform must read its input
    // before it overwrites it.
    mi_point_to_object(state(), &p, &p);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    mi_point_from_object(state(), &p, &p);
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    miVector v{2.0f, 0.0f, 0.0f};
    mi_vector_to_object(state(), &v, &v);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    // A normal keeps its direction perpendicular to the stretched surface.
    miVector n{1.0f, 1.0f, 0.0f};
    // Normals go through the transpose of the inverse matrix, here toWorld, so x becomes 1 * 2 = 2
    // and y stays 1. The result is not normalised.
    mi_normal_to_object(state(), &n, &n);
    EXPECT_FLOAT_EQ(n.x, 2.0f);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    miVector unchanged{4.0f, 5.0f, 6.0f};
    mi_point_to_world(state(), &unchanged, &unchanged);
    EXPECT_EQ(unchanged.y, 5.0f);
}

TEST_F(HostMathTest, RasterSpaceCentresTheViewAxis) {
    miVector ahead{0.0f, 0.0f, -2.0f};
    miVector raster{};
    mi_point_to_raster(state(), &raster, &ahead);
    EXPECT_FLOAT_EQ(raster.x, camera().xResolution * 0.5f);
    EXPECT_FLOAT_EQ(raster.y, camera().yResolution * 0.5f);
    miVector onThePlane{0.0f, 0.0f, 0.0f};
    // This point lies in the camera's own plane, where a plain perspective division would be 0 /
    // 0. The value is left open, but it must not be NaN.
    mi_point_to_raster(state(), &raster, &onThePlane);
    EXPECT_FALSE(std::isnan(raster.x));
}

TEST_F(HostMathTest, MatricesTransformRowVectorsAndInvert) {
    // The last row holds the translation, so z = 1 becomes 1 + 6 = 7 for a point. A vector skips
    // that row and keeps its 1.
    const miScalar moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    miVector p{1.0f, 1.0f, 1.0f};
    mi_point_transform(&p, &p, moved);
    EXPECT_EQ(p.z, 7.0f);
    miVector v{1.0f, 1.0f, 1.0f};
    mi_vector_transform(&v, &v, moved);
    EXPECT_EQ(v.z, 1.0f);
    miScalar inverse[16];
    ASSERT_TRUE(mi_matrix_invert(inverse, moved));
    EXPECT_FLOAT_EQ(inverse[12], -4.0f);
    const miScalar singular[16] = {};
    // The 9 is a marker: a failed inversion must leave the output matrix as it was.
    inverse[0] = 9.0f;
    EXPECT_FALSE(mi_matrix_invert(inverse, singular));
    EXPECT_EQ(inverse[0], 9.0f);
}

} // namespace
