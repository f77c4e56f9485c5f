// Units of the scatter cache, built into this suite from the SDK sources: the
// grid sizing rule, the holder list of hashed caches, the instance's triangle
// boxes as read from the renderer and the area-uniform point sampler.
#include "host_test.h"
#include "keloScatterGrid.h"
#include "keloScatterHolders.h"
#include "keloScatterSampling.h"
#include "keloTriangleBoxes.h"
#include "object_geometry.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using vorn::host::TriangleBox;

TEST(ScatterGrid, SizesCellsUntilTheGridFits) {
    struct Case {
        miVector lower, upper;
        miScalar radius;
        bool hashed;
        miScalar cellSize; // expected; 0: only the bounds are checked
        miInteger cells;   // expected per axis; 0: only the bounds are checked
    };
    const Case cases[] = {
        // 10001 cells a side exceed the dense cap; 44 growth steps later each axis has 97.
        {{0, 0, 0}, {10, 10, 10}, 0.001f, false, 0.103117f, 97},
        {{0, 0, 0}, {10, 10, 10}, 1.0f, false, 1.0f, 11},
        {{-1, -1, -1}, {1, 1, 1}, 5.0f, true, 5.0f, 1},
        // Far more cells than an int holds, dense and hashed.
        {{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}, 1e-4f, false, 0, 0},
        {{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}, 1e-4f, true, 0, 0},
        {{0, 0, 0}, {3e38f, 1, 1}, 1e-30f, true, 0, 0},
    };
    for (const Case& c : cases) {
        ScatterGrid grid{};
        ASSERT_TRUE(kelo::sizeScatterGrid(c.lower, c.upper, c.radius, c.hashed, grid)) << c.radius;
        const long long limit = c.hashed ? kelo::HASHED_SCATTER_CELL_LIMIT : kelo::DENSE_SCATTER_CELL_LIMIT;
        EXPECT_GE(grid.nx, 1);
        EXPECT_LE(kelo::scatterCellCount(grid), limit);
        EXPECT_GE(grid.cellSize, c.radius);
        EXPECT_FLOAT_EQ(grid.origin.x, c.lower.x - 1e-5f);
        if (c.cells != 0) {
            EXPECT_NEAR(grid.cellSize, c.cellSize, 1e-6f);
            EXPECT_EQ(grid.nx, c.cells);
            EXPECT_EQ(grid.ny, c.cells);
            EXPECT_EQ(grid.nz, c.cells);
        }
    }
}

TEST(ScatterGrid, RefusesBoxesAndRadiiItCannotGrid) {
    const miVector lower{0, 0, 0}, upper{1, 1, 1};
    const miScalar nan = std::nanf("");
    const miScalar inf = INFINITY;
    ScatterGrid grid{};
    EXPECT_FALSE(kelo::sizeScatterGrid(upper, lower, 0.1f, false, grid)); // inverted
    EXPECT_FALSE(kelo::sizeScatterGrid({nan, 0, 0}, upper, 0.1f, false, grid));
    EXPECT_FALSE(kelo::sizeScatterGrid(lower, {inf, 1, 1}, 0.1f, false, grid));
    EXPECT_FALSE(kelo::sizeScatterGrid({-3e38f, 0, 0}, {3e38f, 1, 1}, 0.1f, false, grid)); // extent overflows
    for (const miScalar radius : {0.0f, -1.0f, nan, inf}) {
        EXPECT_FALSE(kelo::sizeScatterGrid(lower, upper, radius, false, grid)) << radius;
    }
}

TEST(ScatterGrid, PositionsOutsideTheBoxStayOutsideOrAreFiledAtTheBorder) {
    ScatterGrid grid{};
    ASSERT_TRUE(kelo::sizeScatterGrid({0, 0, 0}, {1, 1, 1}, 0.25f, false, grid));
    ASSERT_EQ(grid.nx, 5);
    kelo::ScatterCellCoordinates cell{};
    ASSERT_TRUE(kelo::scatterCellOf(grid, {1e30f, -1e30f, 0.6f}, cell));
    EXPECT_EQ(cell.x, 6); // n + 1: no neighbour lies inside
    EXPECT_EQ(cell.y, -2);
    EXPECT_EQ(cell.z, 2);
    ASSERT_TRUE(kelo::scatterCellInside(grid, {1e30f, -1e30f, 0.6f}, cell));
    EXPECT_TRUE(kelo::isInsideGrid(grid, cell));
    EXPECT_EQ(kelo::scatterCellIndex(grid, cell), (2 * 5 + 0) * 5 + 4);
    EXPECT_FALSE(kelo::scatterCellOf(grid, {std::nanf(""), 0, 0}, cell));
    EXPECT_FALSE(kelo::scatterCellInside(grid, {0, INFINITY, 0}, cell));
}

// A hashed cache's holder list with the room it really has.
class ScatterHolderTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        mi_init_lock(&cache.lock);
        cache.holders = holders;
    }
    void TearDown() override {
        mi_delete_lock(&cache.lock);
        HostTest::TearDown();
    }

    miInteger heldCount() {
        mi_lock(cache.lock);
        const miInteger count = cache.holderCount;
        mi_unlock(cache.lock);
        return count;
    }

    ScatterCache cache{};
    miInteger holders[kelo::SCATTER_HOLDER_ROOM + 1] = {};
};

TEST_F(ScatterHolderTest, ReadersShareABucketAndAWriterHoldsItAlone) {
    using kelo::BucketHold;
    kelo::holdBucket(cache, 0, BucketHold::reader);
    kelo::holdBucket(cache, 0, BucketHold::reader);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        kelo::holdBucket(cache, 0, BucketHold::writer);
        written = true;
        kelo::downgradeBucket(cache, 0);
        kelo::releaseBucket(cache, 0, BucketHold::reader);
    });
    kelo::holdBucket(cache, 1, BucketHold::writer); // another bucket is free
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written) << "a writer got in beside two readers";
    kelo::releaseBucket(cache, 0, BucketHold::reader);
    kelo::releaseBucket(cache, 0, BucketHold::reader);
    writer.join();
    EXPECT_TRUE(written);
    kelo::releaseBucket(cache, 1, BucketHold::writer);
    EXPECT_EQ(heldCount(), 0);
}

TEST_F(ScatterHolderTest, AHolderBeyondTheRoomWaitsForAFreeEntry) {
    for (miInteger bucket = 0; bucket < kelo::SCATTER_HOLDER_ROOM; ++bucket) {
        kelo::holdBucket(cache, bucket, kelo::BucketHold::reader);
    }
    std::atomic<bool> held{false};
    std::thread late([&] {
        kelo::holdBucket(cache, kelo::SCATTER_HOLDER_ROOM, kelo::BucketHold::reader);
        held = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(held);
    EXPECT_EQ(heldCount(), kelo::SCATTER_HOLDER_ROOM);
    EXPECT_EQ(holders[kelo::SCATTER_HOLDER_ROOM], 0) << "the list was overrun";
    kelo::releaseBucket(cache, 7, kelo::BucketHold::reader);
    late.join();
    EXPECT_TRUE(held);
    EXPECT_EQ(heldCount(), kelo::SCATTER_HOLDER_ROOM);
}

// An object with the given boxes and an instance of it.
class TriangleBoxTest : public vorn::test::HostTest {
  protected:
    miTag instanceOf(const std::vector<TriangleBox>& boxes) {
        const miTag object = addItem<miObject>(miDB_OBJECT);
        EXPECT_TRUE(vorn::host::setObjectGeometry(host().database(), object, boxes));
        return addInstance(object);
    }
    miBox& boxOf(miTag instance) {
        const miObject& object = item<miObject>(item<miInstance>(instance).item);
        return item<miBox>(object.geometry);
    }
};

// `count` triangles of area `area` side by side along x.
TriangleBox strip(miUint count, miScalar area) {
    TriangleBox box;
    const miScalar height = 2.0f * area;
    for (miUint k = 0; k < count; ++k) {
        const auto x = static_cast<miScalar>(k);
        box.positions.insert(box.positions.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, height, 0}});
        box.triangles.push_back({3 * k, 3 * k + 1, 3 * k + 2});
    }
    return box;
}

TEST_F(TriangleBoxTest, NumbersTrianglesAcrossBoxesAndChecksVertexIndices) {
    TriangleBox second = strip(2, 0.5f);
    second.triangles[0][2] = 6; // outside its six vertices
    const miTag instance = instanceOf({strip(3, 0.5f), TriangleBox{}, second});
    kelo::InstanceSurface surface(instance);
    ASSERT_EQ(surface.triangleCount(), 5u);
    kelo::SurfaceTriangle triangle{};
    ASSERT_TRUE(surface.triangle(4, triangle));
    EXPECT_EQ(triangle.box->firstTriangle, 3u);
    EXPECT_EQ(triangle.vertex[0], 3u);
    EXPECT_FALSE(surface.triangle(3, triangle));
    EXPECT_FALSE(surface.triangle(5, triangle));
}

TEST_F(TriangleBoxTest, LeavesOutABoxWhoseCountsExceedItsItem) {
    const miTag instance = instanceOf({strip(2, 0.5f)});
    for (const auto corrupt :
         {+[](miBox& b) { b.triangleCount = 0xFFFFFFFFu; }, +[](miBox& b) { b.vertexCount = 0x40000000u; },
          +[](miBox& b) { b.textureCount = 200; }, +[](miBox& b) { b.size = 8; }}) {
        const miBox saved = boxOf(instance);
        corrupt(boxOf(instance));
        EXPECT_EQ(kelo::InstanceSurface(instance).triangleCount(), 0u);
        boxOf(instance) = saved;
    }
    EXPECT_EQ(kelo::InstanceSurface(instance).triangleCount(), 2u);
    EXPECT_EQ(kelo::InstanceSurface(0).triangleCount(), 0u);
}

TEST_F(TriangleBoxTest, SamplerCarriesTheRemainderFromTriangleToTriangle) {
    // Five triangles of area 0.4 at one point per unit area: points fall on triangles 2 and 4.
    const miTag instance = instanceOf({strip(5, 0.4f)});
    const kelo::InstanceSurface surface(instance);
    kelo::SurfacePointSampler sampler(state(), surface, 1.0f);
    std::vector<miUint> triangles;
    kelo::SurfaceSample sample{};
    while (sampler.next(sample)) {
        triangles.push_back(sample.triangle);
        const miScalar x = static_cast<miScalar>(sample.triangle);
        EXPECT_GE(sample.position.x, x);
        EXPECT_LE(sample.position.x + sample.position.y / 0.8f, x + 1.0f + 1e-5f) << "outside its triangle";
        EXPECT_GE(sample.b1 + sample.b2, 0.0f);
        EXPECT_LE(sample.b1 + sample.b2, 1.0f);
    }
    EXPECT_EQ(triangles, (std::vector<miUint>{2, 4}));
}

TEST_F(TriangleBoxTest, SamplerKeepsToItsPointBudget) {
    const miTag instance = instanceOf({strip(4, 0.5f)});
    const kelo::InstanceSurface surface(instance);
    // A spacing that underflows (a tiny radius, a huge density) is widened to the budget.
    kelo::SurfacePointSampler sampler(state(), surface, 1e-30f);
    long long points = 0;
    kelo::SurfaceSample sample{};
    while (sampler.next(sample)) {
        ++points;
    }
    EXPECT_LE(points, kelo::MAX_SCATTER_POINTS);
    EXPECT_GE(points, kelo::MAX_SCATTER_POINTS - 4);
}

} // namespace
