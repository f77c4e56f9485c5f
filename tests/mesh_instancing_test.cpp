// Objects that show one mesh file share it: the tracer holds one mesh, placed
// by each object's transform, and the objects share one box item; a placed
// copy is hit exactly where the same mesh copied into world space is.
#include "host_test.h"
#include "scene_loader.h"
#include "scratch_directory.h"
#include "vorn/mi_geometry.h"

#include <string>

namespace {

using vorn::geometry::Hit;
using vorn::geometry::Ray;
using vorn::geometry::Vec3;
using vorn::test::ScratchDirectory;

// The three vertex normals differ and have unit length (0.6² + 0.8² = 1), so the interpolated
// normal depends on where in the triangle a ray lands. The texture coordinates follow the position
// as ((x + 1) / 2, (y + 1) / 2), so a mixed-up vertex order would show in them too.
const char* const meshFile = R"({"positions": [[-1, -1, 0], [1, -1, 0], [0, 1, 0]],
  "normals": [[0, 0, 1], [0.6, 0, 0.8], [0, 0.6, 0.8]], "uvs": [[0, 0], [1, 0], [0.5, 1]],
  "triangles": [[0, 1, 2]]})";

// The scale is uneven and comes with a rotation, so a normal carried over like a direction,
// without the inverse transpose, would come out wrong. A uniform scale would hide that.
const char* const placed = R"({"name": "placed", "mesh": {"file": "m.json"},
  "transform": {"scale": [2, 1, 1.5], "rotate": [20, 30, 10], "translate": [0.3, -0.2, -6]}})";

// The argument is the inside of a JSON array: callers join several objects with commas themselves.
std::string sceneOf(const std::string& objects) {
    return R"({"camera": {"resolution": [2, 2]}, "objects": [)" + objects + "]}";
}

class MeshInstancingTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // The static opens the library once for the process, and it stays open after the fixture
        // of the first test is gone. A failed open gives null, and the assertion below then ends
        // SetUp before the pointer is used.
        static const auto standIns = [] {
            std::string error;
            return vorn::host::ShaderLibrary::open(VORN_STANDINS_PATH, error);
        }();
        ASSERT_NE(standIns, nullptr);
        host().lifeCycle().addLibrary(standIns.get());
        // The scenes name the mesh by its bare file name, so it has to be in the directory that
        // load() writes them to before the first load.
        scratch_.write("m.json", meshFile);
    }

    // A function that returns a value cannot use ASSERT, so a failed load is recorded with its
    // error text and the scene is returned all the same.
    vorn::scene::ExportedScene load(const std::string& name, const std::string& objects) {
        vorn::scene::ExportedScene scene;
        std::string error;
        const std::string file = scratch_.write(name, sceneOf(objects));
        EXPECT_TRUE(vorn::scene::loadScene(file, {}, host(), scene, error)) << error;
        return scene;
    }

    // Follows the shape's object tag to the object item and returns its geometry tag. Equal tags
    // mean one shared item, not two equal ones.
    miTag boxOf(const vorn::scene::ExportedScene& scene, uint32_t shape) {
        const miTag object = scene.traced->object(shape).object;
        return static_cast<const miObject*>(host().database().data(object))->geometry;
    }

    ScratchDirectory scratch_;
};

TEST_F(MeshInstancingTest, ObjectsOfOneMeshFileShareTheMeshAndTheirBox) {
    const vorn::scene::ExportedScene scene =
        load("many.json", std::string(placed) + R"(, {"name": "second", "mesh": {"file": "m.json"}},
                                                 {"name": "third", "mesh": {"file": "m.json"},
                                                  "transform": {"translate": [4, 0, 0]}})");
    const vorn::geometry::SceneGeometry& geometry = scene.traced->geometry();
    ASSERT_EQ(geometry.shapeCount(), 3u);
    for (uint32_t shape = 1; shape < 3; ++shape) {
        // Addresses are compared, not contents: a second mesh with the same vertices would fail
        // here.
        EXPECT_EQ(&geometry.mesh(shape), &geometry.mesh(0));
        EXPECT_EQ(boxOf(scene, shape), boxOf(scene, 0));
    }
    EXPECT_EQ(host().database().type(boxOf(scene, 0)), miDB_BOX);
}

TEST_F(MeshInstancingTest, APlacedCopyIsHitWhereTheWorldCopyIs) {
    // The placed copy is the second shape of the shared mesh, whose Embree mesh was made for the first.
    const vorn::scene::ExportedScene shared =
        load("shared.json",
             R"({"name": "other", "mesh": {"file": "m.json"}, "transform": {"translate": [0, 0, 5]}}, )" +
                 std::string(placed));
    // With a single object showing the file, this scene gives the reference hits for the
    // comparison.
    const vorn::scene::ExportedScene alone = load("alone.json", placed);
    int hits = 0;
    for (int i = -6; i <= 6; ++i) {
        for (int j = -6; j <= 6; ++j) {
            Ray ray;
            // The 169 directions fan out evenly around (0.05, 0, -1), which at depth 6 is x = 0.3,
            // the placed object's offset. Some rays meet the triangle and some pass it by.
            ray.direction = vorn::geometry::normalize(Vec3{0.05 + i * 0.06, j * 0.05, -1});
            Hit instanced;
            Hit world;
            const bool found = alone.traced->intersect(ray, vorn::host::RayClass::eye, world);
            // The shape index is read only after a hit was reported. A hit on shape 0 counts as
            // not found, so it fails wherever the lone object is hit.
            ASSERT_EQ(shared.traced->intersect(ray, vorn::host::RayClass::eye, instanced) &&
                          instanced.shape == 1,
                      found)
                << i << ", " << j;
            if (!found) {
                continue;
            }
            ++hits;
            // Embree meets the placed copy through the instance's transform, in
            // single precision: the same hit within single-precision rounding.
            constexpr double rounding = 1e-5;
            EXPECT_NEAR(instanced.t, world.t, rounding);
            EXPECT_EQ(instanced.triangle, world.triangle);
            for (const auto& [a, b] : {std::pair{instanced.point, world.point},
                                       {instanced.normal, world.normal},
                                       {instanced.geometricNormal, world.geometricNormal},
                                       {instanced.uv, world.uv}}) {
                EXPECT_NEAR(a.x, b.x, rounding);
                EXPECT_NEAR(a.y, b.y, rounding);
                EXPECT_NEAR(a.z, b.z, rounding);
            }
        }
    }
    // Rays that miss skip the comparisons, so without this count the test would pass with no hit
    // at all.
    EXPECT_GT(hits, 20);
}

} // namespace
