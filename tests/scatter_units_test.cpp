// Units of the scatter cache, built into this suite from the SDK sources: the
// grid sizing rule, the holder list of hashed caches, the instance's triangle
// boxes as the renderer writes them and the library reads them (also as the
// scene export makes them), the area-uniform point sampler, the dense cache's
// parallel scatter and the shading state of a point.
#include "foundation/keloVectorMath.h"
#include "host_test.h"
#include "object_geometry.h"
#include "scatter/keloScatterCache.h"
#include "scatter/keloScatterGrid.h"
#include "scatter/keloScatterHolders.h"
#include "scatter/keloScatterPointState.h"
#include "scatter/keloScatterSampling.h"
#include "scatter/keloTriangleBoxes.h"
#include "scene_loader.h"
#include "scratch_directory.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

namespace {

using kelo::operator+;
using kelo::operator-;
using kelo::operator*;
using vorn::host::TriangleBox;

// A sphere, a plane and a mesh of two triangles moved 5 along x.
const char* const scatterGeometryScene = R"({
  "camera": {"resolution": [2, 2]},
  "objects": [
    {"name": "ball", "sphere": {"center": [0, 0, -3], "radius": 1}},
    {"name": "floor", "plane": {"point": [0, -1, 0], "normal": [0, 1, 0]}},
    {"name": "card", "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]],
                              "triangles": [[0, 1, 2], [1, 3, 2]]},
     "transform": {"translate": [5, 0, 0]}}
  ]
})";

// The expected counts follow floor(extent / cell size) + 1 per axis: 10 / 1 gives 11, 2 / 5 gives
// 1, and 10 / 0.103117 = 96.98 gives 97.
TEST(ScatterGrid, SizesCellsUntilTheGridFits) {
    struct Case {
        miVector lower, upper;
        miScalar radius;
        bool hashed;
        miScalar cellSize; // expected; 0: only the bounds are checked
        miInteger cells;   // expected per axis; 0: only the bounds are checked
    };
    // The last case is the harshest: 3e38 / 1e-30 is 3e68, beyond the largest float of about
    // 3.4e38, so the number of cells cannot even be held in a float, let alone an integer.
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
        // Hashed grids have a limit of their own, so the same box and radius may end up with
        // different cell sizes in the two modes.
        const long long limit = c.hashed ? kelo::HASHED_SCATTER_CELL_LIMIT : kelo::DENSE_SCATTER_CELL_LIMIT;
        EXPECT_GE(grid.nx, 1);
        EXPECT_LE(kelo::scatterCellCount(grid), limit);
        // Cells may grow but must not become smaller than the radius. That way everything within
        // the radius of a position lies in its own cell or a directly adjacent one.
        EXPECT_GE(grid.cellSize, c.radius);
        // The origin sits slightly below the box, so a position on the lower face falls inside
        // cell 0 instead of on its edge. For the corners at -1e6 the shift vanishes in float
        // rounding, on both sides of this comparison.
        EXPECT_FLOAT_EQ(grid.origin.x, c.lower.x - 1e-5f);
        if (c.cells != 0) {
            EXPECT_NEAR(grid.cellSize, c.cellSize, 1e-6f);
            EXPECT_EQ(grid.nx, c.cells);
            EXPECT_EQ(grid.ny, c.cells);
            EXPECT_EQ(grid.nz, c.cells);
        }
    }
}

// Each refusal has to come back as false; a grid sized from such values would have a meaningless
// cell count.
TEST(ScatterGrid, RefusesBoxesAndRadiiItCannotGrid) {
    const miVector lower{0, 0, 0}, upper{1, 1, 1};
    const miScalar nan = std::nanf("");
    const miScalar inf = INFINITY;
    ScatterGrid grid{};
    EXPECT_FALSE(kelo::sizeScatterGrid(upper, lower, 0.1f, false, grid)); // inverted
    // Comparisons with NaN are false, so a test for lower > upper alone would let this box
    // through.
    EXPECT_FALSE(kelo::sizeScatterGrid({nan, 0, 0}, upper, 0.1f, false, grid));
    EXPECT_FALSE(kelo::sizeScatterGrid(lower, {inf, 1, 1}, 0.1f, false, grid));
    EXPECT_FALSE(kelo::sizeScatterGrid({-3e38f, 0, 0}, {3e38f, 1, 1}, 0.1f, false, grid)); // extent overflows
    // NaN is not caught by radius <= 0, and infinity is a positive radius, so both need a check of
    // their own.
    for (const miScalar radius : {0.0f, -1.0f, nan, inf}) {
        EXPECT_FALSE(kelo::sizeScatterGrid(lower, upper, radius, false, grid)) << radius;
    }
}

TEST(ScatterGrid, PositionsOutsideTheBoxStayOutsideOrAreFiledAtTheBorder) {
    ScatterGrid grid{};
    // 1 / 0.25 = 4, plus one, gives the five cells per axis used below.
    ASSERT_TRUE(kelo::sizeScatterGrid({0, 0, 0}, {1, 1, 1}, 0.25f, false, grid));
    ASSERT_EQ(grid.nx, 5);
    kelo::ScatterCellCoordinates cell{};
    // Cells are numbered 0 to 4. Far positions are limited to 6 and -2, so their neighbours, 5 to
    // 7 and -3 to -1, all miss the grid, and no huge value has to fit an integer. In z, 0.6 / 0.25
    // = 2.4 gives cell 2.
    ASSERT_TRUE(kelo::scatterCellOf(grid, {1e30f, -1e30f, 0.6f}, cell));
    EXPECT_EQ(cell.x, 6); // n + 1: no neighbour lies inside
    EXPECT_EQ(cell.y, -2);
    EXPECT_EQ(cell.z, 2);
    // This variant, used for filing points, moves the same position to the nearest border cell
    // instead: 4 in x, 0 in y.
    ASSERT_TRUE(kelo::scatterCellInside(grid, {1e30f, -1e30f, 0.6f}, cell));
    EXPECT_TRUE(kelo::isInsideGrid(grid, cell));
    // Cells are laid out with x running fastest, then y, then z, so this one has index 54.
    EXPECT_EQ(kelo::scatterCellIndex(grid, cell), (2 * 5 + 0) * 5 + 4);
    // A finite position is accepted however far away it is, but NaN and infinity belong to no
    // cell, and both functions refuse them.
    EXPECT_FALSE(kelo::scatterCellOf(grid, {std::nanf(""), 0, 0}, cell));
    EXPECT_FALSE(kelo::scatterCellInside(grid, {0, INFINITY, 0}, cell));
}

// A hashed cache's holder list with the room it really has.
class ScatterHolderTest : public vorn::test::HostTest {
  protected:
    // The cache only points at the holder array; the fixture owns it, so both live equally long.
    void SetUp() override {
        HostTest::SetUp();
        cache.holders = holders;
    }

    // Other threads may be adding or removing holders, so the count is copied while the list's
    // lock is held; the guard lets go of it on return.
    miInteger heldCount() {
        const kelo::WaitLock::Held held(cache.holdersLock);
        return cache.holderCount;
    }

    ScatterCache cache{};
    // One entry more than the room. Nothing may write to this last one, so a value other than 0
    // there reveals an overrun.
    miInteger holders[kelo::SCATTER_HOLDER_ROOM + 1] = {};
};

TEST_F(ScatterHolderTest, ReadersShareABucketAndAWriterHoldsItAlone) {
    using kelo::BucketHold;
    // The second hold is taken by the same thread and would hang the test here if readers excluded
    // each other.
    kelo::holdBucket(cache, 0, BucketHold::reader);
    kelo::holdBucket(cache, 0, BucketHold::reader);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        kelo::holdBucket(cache, 0, BucketHold::writer);
        written = true;
        // The hold changes from writer to reader in place, so it must then be released as a
        // reader, not as a writer.
        kelo::downgradeBucket(cache, 0);
        kelo::releaseBucket(cache, 0, BucketHold::reader);
    });
    // Taken while bucket 0 is held by readers and possibly awaited by a writer; if waiting blocked
    // the whole list, this call would not return.
    kelo::holdBucket(cache, 1, BucketHold::writer); // another bucket is free
    // The pause gives a wrongly admitted writer time to show itself. It cannot make a correct run
    // fail, because the writer has to wait for both releases below however long that takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written) << "a writer got in beside two readers";
    kelo::releaseBucket(cache, 0, BucketHold::reader);
    kelo::releaseBucket(cache, 0, BucketHold::reader);
    writer.join();
    EXPECT_TRUE(written);
    kelo::releaseBucket(cache, 1, BucketHold::writer);
    // Two readers, the downgraded writer and the writer of bucket 1 have all left, so no entry may
    // remain.
    EXPECT_EQ(heldCount(), 0);
}

TEST_F(ScatterHolderTest, AHolderBeyondTheRoomWaitsForAFreeEntry) {
    // Fills the list with one reader for each of as many different buckets as there is room for.
    for (miInteger bucket = 0; bucket < kelo::SCATTER_HOLDER_ROOM; ++bucket) {
        kelo::holdBucket(cache, bucket, kelo::BucketHold::reader);
    }
    std::atomic<bool> held{false};
    std::thread late([&] {
        // Nobody holds this bucket, so the thread can only be waiting for room in the list, not
        // for another holder.
        kelo::holdBucket(cache, kelo::SCATTER_HOLDER_ROOM, kelo::BucketHold::reader);
        held = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(held);
    EXPECT_EQ(heldCount(), kelo::SCATTER_HOLDER_ROOM);
    EXPECT_EQ(holders[kelo::SCATTER_HOLDER_ROOM], 0) << "the list was overrun";
    // Frees an entry in the middle rather than at the end, so the room has to be reusable wherever
    // it appears.
    kelo::releaseBucket(cache, 7, kelo::BucketHold::reader);
    late.join();
    EXPECT_TRUE(held);
    // One holder left and one came in, which brings the list back to full.
    EXPECT_EQ(heldCount(), kelo::SCATTER_HOLDER_ROOM);
}

// An object with the given boxes and an instance of it.
class TriangleBoxTest : public vorn::test::HostTest {
  protected:
    // The boxes are stored in the host's database and reached through the returned instance tag,
    // the same route the library takes.
    miTag instanceOf(const std::vector<TriangleBox>& boxes) {
        const miTag object = addItem<miObject>(miDB_OBJECT);
        EXPECT_TRUE(vorn::host::setObjectGeometry(host().database(), object, boxes));
        return addInstance(object);
    }
    // Follows the instance to its object and the object to its geometry. The result refers to the
    // stored box itself, so a test that writes to it changes what an InstanceSurface reads.
    miBox& boxOf(miTag instance) {
        const miObject& object = item<miObject>(item<miInstance>(instance).item);
        return item<miBox>(object.geometry);
    }
};

// `count` triangles of area `area` side by side along x.
TriangleBox strip(miUint count, miScalar area) {
    TriangleBox box;
    // Each triangle is right-angled with base 1, so a height of 2 x area gives 1 x 2 x area / 2 =
    // area. Triangle k covers x from k to k + 1 and has three vertices of its own, 3k to 3k + 2.
    const miScalar height = 2.0f * area;
    for (miUint k = 0; k < count; ++k) {
        const auto x = static_cast<miScalar>(k);
        box.positions.push_back({x, 0, 0});
        box.positions.push_back({x + 1, 0, 0});
        box.positions.push_back({x, height, 0});
        box.triangles.push_back({3 * k, 3 * k + 1, 3 * k + 2});
    }
    return box;
}

TEST_F(TriangleBoxTest, NumbersTrianglesAcrossBoxesAndChecksVertexIndices) {
    TriangleBox second = strip(2, 0.5f);
    second.triangles[0][2] = 6; // outside its six vertices
    const miTag instance = instanceOf({strip(3, 0.5f), TriangleBox{}, second});
    kelo::InstanceSurface surface(instance);
    // 3 + 0 + 2: the empty box adds nothing, and the triangle with the bad index still counts,
    // which keeps the numbers of those after it unchanged.
    ASSERT_EQ(surface.triangleCount(), 5u);
    kelo::SurfaceTriangle triangle{};
    // Number 4 is the second triangle of the last box, which starts at number 3. Vertex indices
    // stay relative to their box, so its first vertex is 3.
    ASSERT_TRUE(surface.triangle(4, triangle));
    EXPECT_EQ(triangle.box->firstTriangle, 3u);
    EXPECT_EQ(triangle.vertex[0], 3u);
    // The bad index is found when the triangle is read: number 3 is refused while its neighbour 4
    // remains usable.
    EXPECT_FALSE(surface.triangle(3, triangle));
    EXPECT_FALSE(surface.triangle(5, triangle));
}

TEST_F(TriangleBoxTest, LeavesOutABoxWhoseCountsExceedItsItem) {
    const miTag instance = instanceOf({strip(2, 0.5f)});
    // The plus sign turns each lambda into a plain function pointer, since a braced list needs
    // elements of one type. The vertex count is chosen to wrap: 0x40000000 vertices of 12 bytes
    // are 3 x 2^32 bytes, which is 0 in 32-bit arithmetic and would look as if it fitted.
    for (const auto corrupt :
         {+[](miBox& b) { b.triangleCount = 0xFFFFFFFFu; }, +[](miBox& b) { b.vertexCount = 0x40000000u; },
          +[](miBox& b) { b.textureCount = 200; }, +[](miBox& b) { b.size = 8; }}) {
        // Put back after each round, so that every corruption is judged by itself.
        const miBox saved = boxOf(instance);
        corrupt(boxOf(instance));
        EXPECT_EQ(kelo::InstanceSurface(instance).triangleCount(), 0u);
        boxOf(instance) = saved;
    }
    // The restored box is read again, which shows that the zeros came from the corruption; an
    // instance tag of 0 simply gives an empty surface.
    EXPECT_EQ(kelo::InstanceSurface(instance).triangleCount(), 2u);
    EXPECT_EQ(kelo::InstanceSurface(0).triangleCount(), 0u);
}

TEST_F(TriangleBoxTest, ReadsEveryPerVertexArrayWhereTheRendererWroteIt) {
    TriangleBox box = strip(1, 0.5f);
    // The components grow at different rates, so a wrong array, vertex or component shows up. Base
    // 3 and vertex 2, for example, give (5, 23, 203).
    const auto vector = [](miScalar base, miUint k) {
        return miVector{base + k, base + 10 * k, base + 100 * k};
    };
    box.textureDimensions = {2, 3};
    box.textures.assign(2, {});
    box.bumps.assign(1, {});
    for (miUint k = 0; k < 3; ++k) {
        box.normals.push_back(vector(1, k));
        box.motion.push_back(vector(2, k));
        box.textures[0].push_back(vector(3, k));
        box.textures[1].push_back(vector(4, k));
        box.bumps[0].push_back({vector(5, k), vector(6, k)});
        box.derivatives.push_back({vector(7, k), vector(8, k)});
    }
    box.bend = 200;
    const kelo::InstanceSurface surface(instanceOf({box}));
    kelo::SurfaceTriangle triangle{};
    ASSERT_TRUE(surface.triangle(0, triangle));
    const kelo::TriangleBoxView& view = *triangle.box;
    EXPECT_EQ(view.header->bend, 200);
    ASSERT_EQ(view.textureCount, 2u);
    ASSERT_EQ(view.bumpCount, 1u);
    EXPECT_EQ(view.header->textureDimension[1], 3);
    // Exact comparison is right here, because the values are only stored and read back, never
    // computed with.
    const auto same = [](const miVector& a, const miVector& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    for (miUint k = 0; k < 3; ++k) {
        EXPECT_TRUE(same(view.positions[k], box.positions[k]));
        EXPECT_TRUE(same(view.normals[k], vector(1, k)));
        EXPECT_TRUE(same(view.motion[k], vector(2, k)));
        EXPECT_TRUE(same(view.textures[k], vector(3, k)));
        // Texture spaces follow one another as whole arrays, so the second starts after the three
        // vertices of the first.
        EXPECT_TRUE(same(view.textures[3 + k], vector(4, k)));
        // Bump vectors are stored in pairs per vertex instead: the first of vertex k is at 2k, the
        // second at 2k + 1. Derivatives are paired the same way.
        EXPECT_TRUE(same(view.bumps[2 * k], vector(5, k)));
        EXPECT_TRUE(same(view.bumps[2 * k + 1], vector(6, k)));
        EXPECT_TRUE(same(view.derivatives[2 * k + 1], vector(8, k)));
    }
    EXPECT_EQ(view.triangles[2], 2u);

    box.normals.pop_back(); // one short
    // An array that does not match the vertex count makes createBox give tag 0 and report one
    // error instead of storing a partial box.
    EXPECT_EQ(vorn::host::createBox(host().database(), box), 0u);
    EXPECT_EQ(takeHostErrors().size(), 1u);
}

TEST_F(TriangleBoxTest, TessellatedSphereFacesOutwardAndEnclosesTheSphere) {
    const vorn::geometry::Sphere sphere{{1, 2, 3}, 2};
    const TriangleBox box = vorn::host::tessellatedSphere(sphere, 16, 32);
    const kelo::InstanceSurface surface(instanceOf({box}));
    // 16 bands of 32 quads make 1024 triangles; at each pole the 32 quads shrink to single
    // triangles, which leaves 960.
    ASSERT_EQ(surface.triangleCount(), 2u * 16 * 32 - 2 * 32);
    double area = 0;
    for (miUint number = 0; number < surface.triangleCount(); ++number) {
        kelo::SurfaceTriangle triangle{};
        ASSERT_TRUE(surface.triangle(number, triangle));
        miVector v[3];
        surface.worldVertices(triangle, v);
        // The cross product is left unnormalised because it serves twice: its direction shows
        // which way the vertex order faces, and its length is twice the triangle's area, summed
        // below.
        const miVector n = kelo::cross(v[1] - v[0], v[2] - v[0]);
        const miVector outwards = (v[0] + v[1] + v[2]) * (1.0f / 3.0f) - miVector{1, 2, 3};
        ASSERT_GT(kelo::dot(n, outwards), 0.0f) << "triangle " << number;
        // No face dips into the sphere.
        EXPECT_GE(kelo::dot(kelo::normalised(n), v[0] - miVector{1, 2, 3}), 2.0f * (1.0f - 1e-6f));
        area += 0.5 * kelo::length(n);
        for (const miUint vertex : triangle.vertex) {
            const miVector radial = kelo::normalised(triangle.box->positions[vertex] - miVector{1, 2, 3});
            EXPECT_NEAR(kelo::dot(triangle.box->normals[vertex], radial), 1.0f, 1e-5f);
        }
    }
    // The exact area is 4 x pi x 2^2, about 50.27, and the flat faces may miss it by 2 percent,
    // about 1.005.
    EXPECT_NEAR(area, 4 * 3.14159265358979 * 4, 0.02 * 4 * 3.14159265358979 * 4);
}

TEST_F(TriangleBoxTest, SceneExportGivesMeshesAndSpheresTheirBoxes) {
    // Opened once and kept in a static, so that the library outlives each fixture's host, which is
    // given only a bare pointer to it.
    static const auto standIns = [] {
        std::string error;
        return vorn::host::ShaderLibrary::open(VORN_STANDINS_PATH, error);
    }();
    ASSERT_NE(standIns, nullptr);
    host().lifeCycle().addLibrary(standIns.get());
    const vorn::test::ScratchDirectory scratch;
    vorn::scene::ExportedScene scene;
    std::string error;
    ASSERT_TRUE(
        vorn::scene::loadScene(scratch.write("scene.json", scatterGeometryScene), {}, host(), scene, error))
        << error;
    // Shapes are numbered in the order of the scene's object list.
    const auto triangles = [&](uint32_t shape) {
        return kelo::InstanceSurface(scene.traced->object(shape).instance).triangleCount();
    };
    // 32 bands of 64 quads, less one triangle per quad at the poles: 4096 - 128 = 3968. The plane
    // has no extent to tessellate and contributes no triangles.
    EXPECT_EQ(triangles(0), 2u * 32 * 64 - 2 * 64); // the sphere
    EXPECT_EQ(triangles(1), 0u);                    // the plane
    EXPECT_EQ(triangles(2), 2u);                    // the mesh
    kelo::SurfaceTriangle triangle{};
    const kelo::InstanceSurface mesh(scene.traced->object(2).instance);
    // Triangle 1 uses vertices 1, 3 and 2, so its third corner is (0, 1, 0) in the mesh and (5, 1,
    // 0) once placed.
    ASSERT_TRUE(mesh.triangle(1, triangle));
    miVector v[3];
    mesh.worldVertices(triangle, v);
    EXPECT_FLOAT_EQ(v[2].x, 0.0f + 5.0f); // placed by the instance's transform
    EXPECT_FLOAT_EQ(v[2].y, 1.0f);
}

// The area adds up as 0.4, 0.8, 1.2, 1.6, 2.0. It passes 1 on triangle 2 and the 0.2 left over is
// carried on, so the next whole unit is reached on triangle 4. Dropping the remainder at each
// triangle would give no points at all.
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
        // The triangles are 0.8 high, so the slanted edge of triangle k is where x - k + y / 0.8
        // equals 1; the small allowance covers rounding.
        EXPECT_LE(sample.position.x + sample.position.y / 0.8f, x + 1.0f + 1e-5f) << "outside its triangle";
        EXPECT_GE(sample.b1 + sample.b2, 0.0f);
        EXPECT_LE(sample.b1 + sample.b2, 1.0f);
    }
    EXPECT_EQ(triangles, (std::vector<miUint>{2, 4}));
}

// Without the budget, a total area of 2 at 1e-30 per point would ask for 2e30 points and the loop
// would effectively never end.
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
    // The budget should be nearly used up; the allowance of four is one point for each triangle.
    EXPECT_GE(points, kelo::MAX_SCATTER_POINTS - 4);
}

// Each cell's point positions, in list order.
using FiledCells = std::map<long long, std::vector<std::array<miScalar, 3>>>;

// Reads the lists without a lock, so it may only run once the filling threads are joined. Empty
// cells get no map entry, as in walkedCells, so the two maps can be compared directly.
FiledCells filedCells(const ScatterCache& cache) {
    FiledCells cells;
    for (long long c = 0; c < kelo::scatterCellCount(cache.grid); ++c) {
        for (const ScatterPoint* p = cache.cells[c].first; p != nullptr; p = p->next) {
            cells[c].push_back({p->position.x, p->position.y, p->position.z});
        }
    }
    return cells;
}

// The same from a walk over the triangles on one thread, each point put in
// front of its cell's list.
FiledCells walkedCells(const ScatterCache& cache, miState* state) {
    const kelo::InstanceSurface surface(state->instance);
    // Takes its spacing from the cache itself, so both walks ask for the same points.
    kelo::SurfacePointSampler sampler(state, surface, kelo::scatterAreaPerPoint(cache));
    FiledCells cells;
    kelo::SurfaceSample sample{};
    while (sampler.next(sample)) {
        kelo::ScatterCellCoordinates cell{};
        if (kelo::scatterCellInside(cache.grid, sample.position, cell)) {
            auto& points = cells[kelo::scatterCellIndex(cache.grid, cell)];
            // Putting each point in front reproduces a linked list that grows at its head. The
            // order counts because later sums over a cell run in list order and floats add up
            // differently in another.
            points.insert(points.begin(), {sample.position.x, sample.position.y, sample.position.z});
        }
    }
    return cells;
}

TEST_F(TriangleBoxTest, ADenseCacheFilesThePointsOfAWalkOverTheTrianglesInItsOrderOnAnyThreadCount) {
    // 600 triangles too small for more than one point each, one of them with a
    // vertex index outside its box, then a large one whose points run on past
    // the others'.
    TriangleBox small = strip(600, 0.002f);
    // The strip has 1800 vertices, so this index makes triangle 7 unreadable, and the parallel
    // fill has to skip it just as the single walk does.
    small.triangles[7][2] = 10000;
    state()->instance = instanceOf({small, strip(1, 0.6f)});
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        ScatterCache cache{};
        cache.radius = 0.1f;
        cache.pointsPerDisc = 10;
        ASSERT_TRUE(kelo::sizeScatterGrid({0, 0, -1}, {601, 2, 1}, cache.radius, false, cache.grid));
        // A new set of cells with empty lists for each thread count; it has to be attached before
        // any worker starts.
        std::vector<ScatterCell> cells(static_cast<size_t>(kelo::scatterCellCount(cache.grid)));
        cache.cells = cells.data();
        std::atomic<int> waiting{threads};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                miState own = *state();
                // Each worker counts itself down and then spins until all have arrived, so they
                // enter join together instead of the first finishing the work alone.
                --waiting;
                while (waiting.load() > 0) {
                    std::this_thread::yield();
                }
                // The cache is shared, while every worker passes its own copy of the state.
                cache.densePoints.join(cache, &own);
                // Holds for every worker, not just the last: nobody may return from join while
                // points are still being filed.
                EXPECT_TRUE(cache.densePoints.isDone());
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        const FiledCells filed = filedCells(cache);
        size_t points = 0;
        for (const auto& cell : filed) {
            points += cell.second.size();
        }
        // Ten points per disc of radius 0.1 mean one per 0.00314 of area. The 599 readable small
        // triangles, 1.198 in all, and the large one of 0.6 yield about 572, so the bound fails if
        // either group is lost.
        EXPECT_GT(points, 550u);
        EXPECT_TRUE(filed == walkedCells(cache, state()));
    }
}

TEST_F(TriangleBoxTest, PointStateLiesOnTheTriangleAndFacesTheCaller) {
    // Object space scaled by 2 and moved 1 along x; the triangle's per-vertex data grows with k.
    TriangleBox box = strip(1, 0.5f);
    box.normals = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    box.motion.assign(3, {0, 0, 1});
    box.textureDimensions = {1, 2, 5};
    box.textures.assign(3, {{0, 0, 0}, {1, 10, 100}, {2, 20, 200}});
    box.bumps.assign(1, std::vector<std::array<miVector, 2>>(3, {miVector{1, 0, 0}, miVector{0, 0, 1}}));
    box.derivatives.assign(3, {miVector{0, 1, 0}, miVector{1, 1, 0}});
    const miTag instance = instanceOf({box});
    // Row vectors are used, so the translation is in the last row. The second matrix is the
    // inverse and is written out by hand, as the test sets both directly.
    const miMatrix toWorld{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
    const miMatrix toObject{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, 0, 0, 1};
    std::copy(std::begin(toWorld), std::end(toWorld), item<miInstance>(instance).toWorld);
    std::copy(std::begin(toObject), std::end(toObject), item<miInstance>(instance).toObject);
    options().shadow = 1;

    ScatterPoint point{};
    // Weights 0.5, 0.25 and 0.25 give (0.25, 0.25, 0) in object space; doubled and moved by 1
    // along x, that is (1.5, 0.5, 0).
    point.position = {1.5f, 0.5f, 0.0f};
    point.surface = {0.25f, 0.25f, 0};
    // The weighted vertex normals are (0.25, 0.25, 1); the inverse scale of 0.5 makes that (0.125,
    // 0.125, 0.5) before normalising.
    const miVector blend = kelo::normalised(miVector{0.125f, 0.125f, 0.5f}); // vertex normals in world space
    struct Case {
        miUchar bend;
        miScalar callerHeight;
        miVector normal; // facing the caller
    };
    // With a bend of 255 the face normal is expected, with 0 the blended one. The last case looks
    // from below, which has to turn the normals round.
    for (const Case c : {Case{255, 4.0f, {0, 0, 1}}, Case{0, 4.0f, blend}, Case{255, -4.0f, {0, 0, -1}}}) {
        SCOPED_TRACE(c.callerHeight);
        boxOf(instance).bend = c.bend;
        state()->org = {1.5f, 0.5f, c.callerHeight};
        state()->refractionLevel = 1;
        kelo::ScatterPointScratch scratch;
        miState batch;
        // Fills the state declared uninitialised above, one refraction level below the caller's,
        // before it is moved to a point.
        kelo::prepareScatterBatchState(batch, state(), scratch);
        EXPECT_EQ(batch.parent, state());
        EXPECT_EQ(batch.refractionLevel, 2);
        EXPECT_EQ(batch.primitive, nullptr);
        const kelo::InstanceSurface surface(instance);
        const int flushes = serviceAnswers().cacheFlushes;
        ASSERT_TRUE(kelo::moveToScatterPoint(batch, surface, point));
        // One flush for each move to a point; the thread tests of the cache count lit points by
        // this number.
        EXPECT_EQ(serviceAnswers().cacheFlushes, flushes + 1);

        EXPECT_FLOAT_EQ(batch.bary[0], 0.5f);
        EXPECT_FLOAT_EQ(batch.normal.x, c.normal.x);
        EXPECT_FLOAT_EQ(batch.normal.z, c.normal.z);
        EXPECT_FLOAT_EQ(batch.normalGeom.z, c.callerHeight > 0 ? 1.0f : -1.0f);
        EXPECT_EQ(batch.invertedNormal, c.callerHeight > 0 ? 0 : 1);
        EXPECT_FLOAT_EQ(batch.dot_nd, -std::fabs(c.normal.z));
        // The caller is straight above or below the point, so the distance is 4 in each case.
        EXPECT_DOUBLE_EQ(batch.dist, 4.0);
        // The vertices rise above the point along a tilted normal.
        const miScalar rise = c.bend == 0 ? kelo::dot(miVector{3, 0, 0} - point.position, blend) : 0.0f;
        // The tolerance is the highest rise of a corner above the plane through the point. Along
        // the blended normal the corners at (3, 0, 0) and (1, 2, 0) both rise about 0.236 and the
        // first lies below; along the face normal all are level, giving 0.
        EXPECT_NEAR(batch.shadowTolerance, rise, 1e-6f);
        // Texture coordinates keep their space's dimension; vectors are in world space.
        ASSERT_EQ(batch.textureCount, 3);
        // 0.25 x 1 + 0.25 x 2 = 0.75 in x. Components past a space's dimension read 0: y of the
        // first space, z of the second, and in the third, with its dimension of 5, even x.
        EXPECT_FLOAT_EQ(batch.texList[0].x, 0.75f);
        EXPECT_EQ(batch.texList[0].y, 0.0f);
        EXPECT_FLOAT_EQ(batch.texList[1].y, 7.5f);
        EXPECT_EQ(batch.texList[1].z, 0.0f);
        EXPECT_EQ(batch.texList[2].x, 0.0f);
        ASSERT_EQ(batch.bumpCount, 1);
        // Vectors are scaled by 2 but not moved: with the translation this would be 3.
        EXPECT_FLOAT_EQ(batch.bumpU[0].x, 2.0f);
        EXPECT_FLOAT_EQ(batch.bumpV[0].z, 2.0f);
        ASSERT_EQ(batch.derivCount, 2);
        EXPECT_FLOAT_EQ(batch.derivs[0].y, 2.0f);
        EXPECT_FLOAT_EQ(batch.derivs[1].x, 2.0f);
        EXPECT_FLOAT_EQ(batch.motion.z, 2.0f);
    }
    point.surface.triangle = 1; // no such triangle
    kelo::ScatterPointScratch scratch;
    miState batch;
    kelo::prepareScatterBatchState(batch, state(), scratch);
    // The box has only triangle 0, so the move has to report failure instead of reading past the
    // index array.
    EXPECT_FALSE(kelo::moveToScatterPoint(batch, kelo::InstanceSurface(instance), point));
}

} // namespace
