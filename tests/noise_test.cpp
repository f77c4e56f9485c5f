// The noise family through the library's exports: the generator, the value
// noises' lattice rules, periodicity and derivatives, the table access rules,
// and the gradient table built once by concurrent first callers.
#include "foundation/keloAllocationTags.h"
#include "host_test.h"
#include "kelo/keloNoise.h"

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using vorn::test::HostTest;

struct NoiseApi {
    // Each pointer takes its type from the header's declaration and its address from the loaded
    // library, so the tests call the exported functions themselves.
    explicit NoiseApi(const vorn::host::ShaderLibrary& library)
        : drand(find<decltype(&noise_drand)>(library, "noise_drand")),
          frand(find<decltype(&noise_frand)>(library, "noise_frand")),
          gradientInit(find<decltype(&noise_gradient_init)>(library, "noise_gradient_init")),
          gradient3d(find<decltype(&noise_gradient_3d)>(library, "noise_gradient_3d")),
          scalar1d(find<decltype(&noise_scalar_1d)>(library, "noise_scalar_1d")),
          scalar2d(find<decltype(&noise_scalar_2d)>(library, "noise_scalar_2d")),
          scalar3d(find<decltype(&noise_scalar_3d)>(library, "noise_scalar_3d")),
          scalar4d(find<decltype(&noise_scalar_4d)>(library, "noise_scalar_4d")),
          vector2d(find<decltype(&noise_vector_2d)>(library, "noise_vector_2d")),
          tableScalar(find<decltype(&noise_table_scalar)>(library, "noise_table_scalar")),
          tableVector(find<decltype(&noise_table_vector)>(library, "noise_table_vector")) {}

    // The cast cannot be checked by the compiler, so the name passed must belong to the
    // declaration that F comes from. A missing export is recorded as a failure with its name, and
    // the pointer stays null.
    template <typename F> static F find(const vorn::host::ShaderLibrary& library, const char* name) {
        auto function = reinterpret_cast<F>(library.symbol(name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }

    decltype(&noise_drand) drand;
    decltype(&noise_frand) frand;
    decltype(&noise_gradient_init) gradientInit;
    decltype(&noise_gradient_3d) gradient3d;
    decltype(&noise_scalar_1d) scalar1d;
    decltype(&noise_scalar_2d) scalar2d;
    decltype(&noise_scalar_3d) scalar3d;
    decltype(&noise_scalar_4d) scalar4d;
    decltype(&noise_vector_2d) vector2d;
    decltype(&noise_table_scalar) tableScalar;
    decltype(&noise_table_vector) tableVector;
};

class NoiseTest : public HostTest {
  protected:
    // This initializer runs while the fixture is constructed, before SetUp, so library() must
    // already be able to answer at that point.
    NoiseApi noise{library()};

    // Stored value of the lattice point (ix, iy, iz), each 0 to 31.
    double stored(int ix, int iy, int iz = 0) const { return noise.tableScalar(ix + 32 * iy + 1024 * iz); }
};

TEST_F(NoiseTest, GeneratorSequenceFromSeedZero) {
    miUint seed = 0;
    // The generator leaves its new state in the seed, and the result is that state divided by
    // 65535. The first step gives 13849, returned as about 0.2113, and the next call goes on from
    // there, so the order of the values matters.
    for (miUint expected : {13849U, 48742U, 31223U, 17180U}) {
        EXPECT_DOUBLE_EQ(noise.drand(&seed), expected / 65535.0);
        EXPECT_EQ(seed, expected);
    }
    // The single-precision variant starts again from 0 and must take the same first step as the
    // double one.
    seed = 0;
    EXPECT_FLOAT_EQ(noise.frand(&seed), 13849.0f / 65535.0f);
    EXPECT_EQ(seed, 13849U);
    seed = 0xFFFFFFFFU; // a caller's seed outside 0..65535 still gives a result in [0, 1]
    const double next = noise.drand(&seed);
    EXPECT_LE(seed, 65535U);
    EXPECT_GE(next, 0.0);
    EXPECT_LE(next, 1.0);
}

TEST_F(NoiseTest, TableAccessWrapsAsDocumented) {
    // A negative index reads the entry of its magnitude.
    EXPECT_EQ(noise.tableScalar(-5), noise.tableScalar(5));
    // The table has 65535 entries, not 65536, so index 65535 is entry 0 again, and 65536 + 7 =
    // 65543 leaves 8 rather than 7.
    EXPECT_EQ(noise.tableScalar(65535), noise.tableScalar(0));
    EXPECT_EQ(noise.tableScalar(65536 + 7), noise.tableScalar(8));
    // The smallest integer has no positive counterpart in 32 bits, so its magnitude is written as
    // an unsigned literal: 2147483648 modulo 65535 is entry 32768.
    EXPECT_EQ(noise.tableScalar(std::numeric_limits<miInteger>::min()),
              noise.tableScalar(static_cast<miInteger>(2147483648U % 65535U)));

    struct Case {
        miInteger i;
        miInteger entries[3];
    };
    // Three consecutive entries are read, each wrapped for itself. Negative indices do not mirror
    // as they do for the scalar: the rows fit an unsigned reading, where -1 is 4294967295 = 65535
    // * 65537 and gives entry 0, while -2 leaves 65534.
    const Case cases[] = {
        {0, {0, 1, 2}},
        {65532, {65532, 65533, 65534}},
        {65533, {65533, 65534, 0}},
        {65534, {65534, 0, 1}},
        {-1, {0, 0, 1}},
        {-2, {65534, 0, 0}},
    };
    for (const Case& c : cases) {
        miVector v{};
        EXPECT_EQ(noise.tableVector(&v, c.i), &v);
        // Exact equality holds because both sides round the same stored double to single
        // precision.
        EXPECT_EQ(v.x, static_cast<float>(noise.tableScalar(c.entries[0]))) << c.i;
        EXPECT_EQ(v.y, static_cast<float>(noise.tableScalar(c.entries[1]))) << c.i;
        EXPECT_EQ(v.z, static_cast<float>(noise.tableScalar(c.entries[2]))) << c.i;
    }
}

TEST_F(NoiseTest, StoredValuesLieInsideTheOpenUnitInterval) {
    double sum = 0.0;
    // The loop visits the whole table once. The assertions stop at the first bad entry instead of
    // reporting thousands of them.
    for (miInteger i = 0; i < 65535; ++i) {
        const double v = noise.tableScalar(i);
        ASSERT_GT(v, -1.0) << i;
        ASSERT_LT(v, 1.0) << i;
        sum += v;
    }
    // The bounds alone would accept a table of one sign, so the mean has to lie near zero as well.
    EXPECT_NEAR(sum / 65535.0, 0.0, 0.02);
}

TEST_F(NoiseTest, ValueNoisesAtLatticePointsAverageTheSurroundingValues) {
    // At a lattice point every blend sits at u = 0, which averages the two lower
    // neighbours; cell 0 wraps to 31 below.
    for (int cx : {0, 5, 31}) {
        for (int cy : {0, 17}) {
            const double x = cx / 32.0;
            const double y = cy / 32.0;
            // Adding 31 steps one lattice point down without a negative operand for %: 0 becomes
            // 31, 5 becomes 4 and 31 becomes 30.
            const int xl = (cx + 31) % 32;
            const int yl = (cy + 31) % 32;
            const double average2d =
                (stored(xl, yl) + stored(cx, yl) + stored(xl, cy) + stored(cx, cy)) / 4.0;
            EXPECT_NEAR(noise.scalar2d(x, y), average2d, 1e-6) << cx << "," << cy;

            // Layer 9 has its lower neighbour at 8, so z needs no wrapping here. Two choices on
            // each axis make eight stored values, hence the division by 8.
            const int cz = 9;
            double sum3d = 0.0;
            for (int ix : {xl, cx}) {
                for (int iy : {yl, cy}) {
                    for (int iz : {cz - 1, cz}) {
                        sum3d += stored(ix, iy, iz);
                    }
                }
            }
            EXPECT_NEAR(noise.scalar3d(x, y, cz / 32.0), sum3d / 8.0, 1e-6) << cx << "," << cy;
        }
    }
}

TEST_F(NoiseTest, ValueNoisesArePeriodicAndContinuous) {
    // Negative coordinates are included because truncating towards zero instead of rounding down
    // would break the period there. Others lie several units out.
    const double points[][3] = {{0.1234, 0.77, 0.5}, {-3.3, 2.01, -0.49}, {7.99, -0.001, 12.3}};
    for (const auto& p : points) {
        for (double shift : {1.0, -2.0}) {
            // The shifted coordinate is rounded differently as a double, so its fraction may
            // differ in the last bits and the values are compared with a tolerance.
            EXPECT_NEAR(noise.scalar2d(p[0] + shift, p[1]), noise.scalar2d(p[0], p[1]), 1e-5);
            EXPECT_NEAR(noise.scalar2d(p[0], p[1] + shift), noise.scalar2d(p[0], p[1]), 1e-5);
            EXPECT_NEAR(noise.scalar3d(p[0], p[1], p[2] + shift), noise.scalar3d(p[0], p[1], p[2]), 1e-5);
            EXPECT_NEAR(noise.scalar3d(p[0] + shift, p[1], p[2]), noise.scalar3d(p[0], p[1], p[2]), 1e-5);
        }
    }
    // Across a cell boundary (x = 3 / 32) and a unit boundary (x = 1) the
    // values on both sides meet.
    for (double boundary : {3.0 / 32.0, 1.0}) {
        // The two samples are 2e-6 apart, a tiny part of a cell of width 1/32, so a smooth noise
        // barely changes between them and a jump at the boundary would stand out.
        const double below = boundary - 1e-6;
        const double above = boundary + 1e-6;
        EXPECT_NEAR(noise.scalar2d(below, 0.3), noise.scalar2d(above, 0.3), 1e-3);
        EXPECT_NEAR(noise.scalar3d(0.3, below, 0.6), noise.scalar3d(0.3, above, 0.6), 1e-3);
    }
}

TEST_F(NoiseTest, ValueNoisesStayInTheirRanges) {
    float low = 1.0f;
    float high = -1.0f;
    // Each coordinate has its own step, so the samples cross the cells at changing offsets rather
    // than repeating one pattern. The walk takes x to about 146 and y to about 223.
    for (int k = 0; k < 20000; ++k) {
        const double x = k * 0.00731;
        const double y = k * 0.01113;
        const float n2 = noise.scalar2d(x, y);
        const float n3 = noise.scalar3d(x, y, k * 0.0049);
        const float n4 = noise.scalar4d(x, y, k * 0.0049, k * 0.0123, 37);
        ASSERT_GE(n2, -1.0f);
        ASSERT_LE(n2, 1.0f);
        ASSERT_GE(n3, -1.0f);
        ASSERT_LE(n3, 1.0f);
        ASSERT_GE(n4, -1.0f);
        // The animated noise must stay strictly below 1, while the two- and three-dimensional ones
        // may reach it.
        ASSERT_LT(n4, 1.0f);
        low = std::fmin(low, n2);
        high = std::fmax(high, n2);
    }
    // A constant noise would pass every range check above, so the two-dimensional one must also
    // swing clearly to both sides of zero.
    EXPECT_LT(low, -0.2f);
    EXPECT_GT(high, 0.2f);
}

TEST_F(NoiseTest, VectorNoiseHoldsTheDerivativesAndValueOfTheTwoDimensionalNoise) {
    const double h = 1e-5;
    // The third point has x on a lattice point (0.5 = 16 / 32) and y half way through cell 8,
    // since 32 * (0.25 + 1 / 64) = 8.5. It therefore covers a cell edge and a cell middle at once.
    const double points[][2] = {{0.1234, 0.77}, {-3.31, 2.013}, {0.5, 0.25 + 1.0 / 64.0}, {11.07, -0.0401}};
    for (const auto& p : points) {
        miVector v{};
        ASSERT_EQ(noise.vector2d(&v, p[0], p[1]), &v);
        // Central differences give the slope per unit of x. A unit holds 32 cells, so the slope
        // per cell is dx / 32, and twice that is the dx / 16 expected below. The step h is only
        // 0.00032 of a cell.
        const double dx = (noise.scalar2d(p[0] + h, p[1]) - noise.scalar2d(p[0] - h, p[1])) / (2 * h);
        const double dy = (noise.scalar2d(p[0], p[1] + h) - noise.scalar2d(p[0], p[1] - h)) / (2 * h);
        // x and y are twice the partial derivatives with respect to 32 x and 32 y.
        EXPECT_NEAR(v.x, dx / 16.0, 0.02) << p[0] << "," << p[1];
        EXPECT_NEAR(v.y, dy / 16.0, 0.02) << p[0] << "," << p[1];
        EXPECT_NEAR(v.z, noise.scalar2d(p[0], p[1]), 1e-5);
    }
}

TEST_F(NoiseTest, OneDimensionalNoiseKeepsItsOlderLatticeRule) {
    // The first cell of each unit continues cell 1 backwards (u = -1 at x = 0).
    const double e0 = stored(0, 0);
    // The expectations of this test fit the weights (1 - u)² / 4, (1/2 + u - u²) / 2 and u² / 4 on
    // three consecutive entries. At u = -1 they are 1, -0.75 and 0.25, at u = 0 they are 1/4, 1/4
    // and 0, and at u = 1 they are 0, 1/4 and 1/4.
    const double e1 = stored(1, 0);
    const double e2 = stored(2, 0);
    EXPECT_NEAR(noise.scalar1d(0.0), e0 - 0.75 * e1 + 0.25 * e2, 1e-6);
    EXPECT_NEAR(noise.scalar1d(5.0), noise.scalar1d(0.0), 1e-6);
    // Inside cell 10 of a unit the indices are not wrapped: entries 9, 10, 11 at u = 0.
    EXPECT_NEAR(noise.scalar1d(2.0 + 10.0 / 32.0), (stored(9, 0) + stored(10, 0)) / 4.0, 1e-6);
    // Just below a whole x the last cell ends at (entry 31 + entry 32) / 4.
    EXPECT_NEAR(noise.scalar1d(1.0 - 1e-6), (stored(31, 0) + stored(0, 1)) / 4.0, 1e-4);
}

TEST_F(NoiseTest, OutOfRangeAndNanCoordinatesCountAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2e9 still fits a 32-bit integer, but multiplied by the 32 cells of a unit it does not. NaN
    // and infinity have no integer value at all.
    for (double bad : {2e9, -2e9, nan, std::numeric_limits<double>::infinity()}) {
        // The comparison is exact, not approximate: a rejected coordinate has to give the very
        // result of 0. The other coordinates keep their values, so only the bad one is replaced.
        EXPECT_EQ(noise.scalar1d(bad), noise.scalar1d(0.0)) << bad;
        EXPECT_EQ(noise.scalar2d(bad, 0.3), noise.scalar2d(0.0, 0.3)) << bad;
        EXPECT_EQ(noise.scalar3d(0.3, bad, 0.7), noise.scalar3d(0.3, 0.0, 0.7)) << bad;
        EXPECT_EQ(noise.scalar4d(0.3, 0.2, bad, bad, 100), noise.scalar4d(0.3, 0.2, 0.0, 0.0, 100)) << bad;
        miVector v{};
        miVector atZero{};
        noise.vector2d(&v, bad, 0.3);
        noise.vector2d(&atZero, 0.0, 0.3);
        EXPECT_EQ(v.x, atZero.x);
        EXPECT_EQ(v.z, atZero.z);
    }
}

TEST_F(NoiseTest, AnimatedNoisePeriodsAndTime) {
    const double x = 0.37, y = 0.61, z = 0.13;
    // Periodic in t with period 1.
    EXPECT_NEAR(noise.scalar4d(x, y, z, 0.3, 40), noise.scalar4d(x, y, z, 1.3, 40), 1e-5);
    // Inside a time cell the value moves continuously.
    EXPECT_NEAR(noise.scalar4d(x, y, z, 0.5, 40), noise.scalar4d(x, y, z, 0.5 + 1e-7, 40), 1e-3);
    // Periods above 60000 count as 60000.
    EXPECT_EQ(noise.scalar4d(x, y, z, 0.123, 70000), noise.scalar4d(x, y, z, 0.123, 60000));
    // A period far beyond the limit, 1073741824, must give exactly the result of 60000, here close
    // to the end of the time period.
    EXPECT_EQ(noise.scalar4d(x, y, z, 0.999, 1 << 30), noise.scalar4d(x, y, z, 0.999, 60000));
    // Period 0 puts every t in time cell 0, and a negative period counts as 0.
    const float cell0 = noise.scalar4d(x, y, z, 0.0, 0);
    // The times include a negative one and none is a whole number, so a time that still had an
    // effect would change the result. The comparisons are exact.
    for (double t : {0.2, 0.7, -3.4}) {
        EXPECT_EQ(noise.scalar4d(x, y, z, t, 0), cell0) << t;
        EXPECT_EQ(noise.scalar4d(x, y, z, t, -5), cell0) << t;
        EXPECT_EQ(noise.scalar4d(x, y, z, t, std::numeric_limits<miInteger>::min()), cell0) << t;
    }
}

// The gradient table lives for the process, and the host frees every block at
// its next reset, so only this test builds and uses it.
class GradientNoiseTest : public NoiseTest {
  protected:
    // The blocks are examined first because clear() empties the host's memory. The base class's
    // TearDown comes last, when the table that outlives the test is no longer among the live
    // blocks.
    void TearDown() override {
        std::vector<vorn::host::LiveBlock> tables;
        for (const vorn::host::LiveBlock& block : host().memory().liveBlocks()) {
            // The table's block is recognised by the file and line of its allocation tag, so
            // blocks allocated elsewhere do not disturb the count.
            if (block.file == kelo::allocationTags::gradientNoiseTable.file &&
                block.line == kelo::allocationTags::gradientNoiseTable.line) {
                tables.push_back(block);
            }
        }
        ASSERT_EQ(tables.size(), 1U) << "the gradient table is built exactly once";
        EXPECT_EQ(tables.front().size, 65535U * sizeof(miVector));
        host().memory().clear();
        HostTest::TearDown();
    }
};

TEST_F(GradientNoiseTest, BuiltOnceByConcurrentFirstCallersThenSmoothAndPeriodic) {
    // Before the table exists the noise answers 0. The point lies off the lattice, where a built
    // table gives something else, as the check after the threads shows.
    EXPECT_EQ(noise.gradient3d(0.3f, 0.4f, 0.5f), 0.0f);

    std::vector<std::thread> threads;
    // The vector has its full size before any thread starts and is not resized later. Each thread
    // writes only its own element, so no lock is needed.
    std::vector<float> seen(8);
    for (size_t k = 0; k < seen.size(); ++k) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([this, k, &seen] {
            noise.gradientInit(state());
            seen[k] = noise.gradient3d(0.3f, 0.4f, 0.5f);
        });
    }
    for (std::thread& t : threads) {
        // Joining all threads before reading makes their writes to seen visible here.
        t.join();
    }
    for (float v : seen) {
        EXPECT_EQ(v, seen.front());
    }
    EXPECT_NE(seen.front(), 0.0f);
    // A further call after the table is built must not allocate another one; TearDown counts the
    // blocks.
    noise.gradientInit(state());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and 2e9 each count as 0, so the result is exactly that of (0, 0.4, 0).
    EXPECT_EQ(noise.gradient3d(nan, 0.4f, 2e9f), noise.gradient3d(0.0f, 0.4f, 0.0f));
    // At whole coordinates gradient noise vanishes: the offset to the nearest corner is zero and
    // the other corners have no weight.
    for (float x : {0.0f, 3.0f, -7.0f}) {
        EXPECT_EQ(noise.gradient3d(x, 12.0f, -1.0f), 0.0f) << x;
    }
    for (const float p : {0.25f, 1.6f, -4.3f}) {
        // The noise repeats after 256 units. Near 256 neighbouring floats are about 3e-5 apart, so
        // p + 256 may lose the last digits of p, which the tolerance allows for.
        EXPECT_NEAR(noise.gradient3d(p, 0.5f, 0.7f), noise.gradient3d(p + 256.0f, 0.5f, 0.7f), 1e-3f);
        EXPECT_NEAR(noise.gradient3d(0.5f, p, 0.7f), noise.gradient3d(0.5f, p - 256.0f, 0.7f), 1e-3f);
        EXPECT_NEAR(noise.gradient3d(p - 1e-4f, 0.5f, 0.7f), noise.gradient3d(p + 1e-4f, 0.5f, 0.7f), 1e-3f);
        EXPECT_LE(std::fabs(noise.gradient3d(p, p * 0.7f, p * 1.3f)), 2.0f);
    }
}

} // namespace
