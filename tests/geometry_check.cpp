// Ray intersection of the stand-in renderer against closed forms and brute force.
#include "scene_geometry.h"
#include "surface_offset.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace vorn::geometry;

Ray rayFrom(Vec3 origin, Vec3 direction) {
    return {origin, normalize(direction)};
}

TEST(Geometry, SphereGivesTheNearerRootAndTheOutwardNormal) {
    SceneGeometry scene;
    scene.addSphere({{0, 0, -5}, 1});
    scene.build();
    Hit hit;
    ASSERT_TRUE(scene.intersect(rayFrom({0, 0, 0}, {0, 0, -1}), hit));
    EXPECT_NEAR(hit.t, 4.0, 1e-12);
    EXPECT_NEAR(hit.geometricNormal.z, 1.0, 1e-12);

    Hit inside; // from inside, the far root
    ASSERT_TRUE(scene.intersect(rayFrom({0, 0, -5}, {1, 0, 0}), inside));
    EXPECT_NEAR(inside.t, 1.0, 1e-12);
    Hit miss;
    EXPECT_FALSE(scene.intersect(rayFrom({0, 2, 0}, {0, 0, -1}), miss));
}

TEST(Geometry, PlaneAndTriangleReportPointNormalAndCoordinates) {
    SceneGeometry scene;
    scene.addPlane({{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
    Mesh mesh;
    mesh.positions = {{0, 0, -2}, {1, 0, -2}, {0, 1, -2}};
    mesh.uvs = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.triangles = {{{0, 1, 2}}};
    const uint32_t triangle = scene.addMesh(mesh);
    scene.build();

    Hit hit;
    ASSERT_TRUE(scene.intersect(rayFrom({0.25, 0.5, 0}, {0, 0, -1}), hit));
    EXPECT_EQ(hit.shape, triangle);
    EXPECT_NEAR(hit.t, 2.0, 1e-12);
    EXPECT_NEAR(hit.uv.x, 0.25, 1e-12);
    EXPECT_NEAR(hit.uv.y, 0.5, 1e-12);
    EXPECT_FLOAT_EQ(hit.bary[0], 0.25f);
    EXPECT_NEAR(hit.geometricNormal.z, 1.0, 1e-12);

    Hit ground;
    ASSERT_TRUE(scene.intersect(rayFrom({3, 1, 4}, {0, -1, 0}), ground));
    EXPECT_NEAR(ground.t, 2.0, 1e-12);
    EXPECT_NEAR(ground.uv.x, 3.0, 1e-12);
    EXPECT_NEAR(ground.uv.y, 4.0, 1e-12);
}

// Each shape moves 4 units along +x from time 0 to time 1; a ray down -z at
// x = 4 meets it only at time 1, and a ray at x = 2 only at time 0.5, also
// where bounds of the first pose alone would miss it.
TEST(Geometry, MovingShapesAreMetWhereTheyAreAtTheRaysTime) {
    SceneGeometry scene;
    const uint32_t sphere = scene.addSphere({{0, 0, -5}, 0.5}, {{4, 0, -5}, 0.5});
    Mesh mesh;
    mesh.positions = {{-0.5, 2, -3}, {0.5, 2, -3}, {0, 3, -3}};
    mesh.triangles = {{{0, 1, 2}}};
    Mesh end = mesh;
    for (Vec3& p : end.positions) {
        p.x += 4;
    }
    const uint32_t triangle = scene.addMesh(mesh, end);
    scene.addPlane({{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                   {{0, -3, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
    scene.build();
    struct Case {
        double x, y, time;
        bool hits;
    };
    const std::pair<uint32_t, double> shapes[] = {{sphere, 0.0}, {triangle, 2.2}};
    for (const auto& [shape, y] : shapes) {
        for (const Case& c : {Case{0, y, 0, true}, Case{4, y, 1, true}, Case{2, y, 0.5, true},
                              Case{4, y, 0, false}, Case{0, y, 1, false}}) {
            Ray ray = rayFrom({c.x, c.y, 0}, {0, 0, -1});
            ray.time = c.time;
            Hit hit;
            EXPECT_EQ(scene.intersect(ray, hit) && hit.shape == shape, c.hits)
                << "shape " << shape << " at x " << c.x << ", time " << c.time;
        }
    }
    for (const double time : {0.0, 0.5, 1.0}) {
        Ray down = rayFrom({9, 1, 9}, {0, -1, 0});
        down.time = time;
        Hit ground;
        ASSERT_TRUE(scene.intersect(down, ground));
        EXPECT_NEAR(ground.t, 2.0 + 2.0 * time, 1e-12) << "the plane at time " << time;
    }
}

TEST(Geometry, NearestHitIsTheSameAsBruteForce) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(-5, 5), size(-0.5, 0.5);
    Mesh mesh;
    for (uint32_t i = 0; i < 2000; ++i) {
        const Vec3 centre{position(random), position(random), position(random)};
        for (int k = 0; k < 3; ++k) {
            mesh.positions.push_back(centre + Vec3{size(random), size(random), size(random)});
        }
        mesh.triangles.push_back({{3 * i, 3 * i + 1, 3 * i + 2}});
    }
    SceneGeometry scene;
    scene.addMesh(mesh);
    scene.addSphere({{0, 0, 0}, 0.75});
    scene.build();

    for (int r = 0; r < 300; ++r) {
        const Ray ray = rayFrom({position(random), position(random), 8}, {size(random), size(random), -1});
        Hit fast;
        scene.intersect(ray, fast);
        Hit slow;
        for (uint32_t t = 0; t < mesh.triangles.size(); ++t) {
            intersectTriangle(mesh, t, ray, slow);
        }
        intersectSphere({{0, 0, 0}, 0.75}, ray, slow);
        // Embree meets triangles in single precision: the same hit, its
        // distance within single-precision rounding.
        ASSERT_EQ(fast.found(), slow.found());
        if (fast.found()) {
            EXPECT_NEAR(fast.t, slow.t, 1e-6 * slow.t);
            EXPECT_NEAR(length(fast.point - slow.point), 0.0, 1e-5);
        }
    }
}

// A closed mesh Embree meets in single precision has no cracks: rays aimed
// at its shared corners and edges, from outside and not grazing, all hit it.
TEST(Geometry, RaysAimedAtSharedCornersAndEdgesOfAClosedMeshHitIt) {
    constexpr uint32_t rings = 60, segments = 40;
    const Vec3 centre{700.3, -300.2, 200.1};
    Mesh mesh;
    for (uint32_t r = 0; r <= rings; ++r) {
        for (uint32_t s = 0; s < segments; ++s) {
            const double polar = 3.14159265358979 * r / rings, around = 6.28318530717959 * s / segments;
            mesh.positions.push_back(centre + Vec3{std::sin(polar) * std::cos(around), std::cos(polar),
                                                   std::sin(polar) * std::sin(around)});
        }
    }
    for (uint32_t r = 0; r < rings; ++r) {
        for (uint32_t s = 0; s < segments; ++s) {
            const uint32_t a = r * segments + s, b = r * segments + (s + 1) % segments;
            mesh.triangles.push_back({{a, a + segments, b}});
            mesh.triangles.push_back({{b, a + segments, b + segments}});
        }
    }
    SceneGeometry scene;
    scene.addMesh(mesh);
    scene.build();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> spread(-3, 3);
    int aimed = 0, missed = 0;
    for (const Triangle& triangle : mesh.triangles) {
        const Vec3 corner = mesh.positions[triangle.v[0]];
        for (const Vec3 target : {corner, (corner + mesh.positions[triangle.v[1]]) * 0.5,
                                  (corner + mesh.positions[triangle.v[2]]) * 0.5}) {
            const Vec3 from = centre + Vec3{spread(random), spread(random), spread(random)} * 2;
            const Vec3 outward = normalize(target - centre);
            if (dot(normalize(from - target), outward) < 0.2) {
                continue;
            }
            const Ray ray = rayFrom(from, target - from);
            Hit hit;
            ++aimed;
            missed += scene.intersect(ray, hit) && scene.occluded(ray) ? 0 : 1;
        }
    }
    EXPECT_GT(aimed, 1000);
    EXPECT_EQ(missed, 0) << "of " << aimed;
}

// Shadow rays see every surface they cross, in order: both roots of a sphere,
// a triangle, a plane, each filled as the nearest-hit query fills it.
TEST(Geometry, HitsAlongARayComeNearestFirst) {
    SceneGeometry scene;
    const uint32_t plane = scene.addPlane({{0, 0, -10}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}});
    Mesh mesh;
    mesh.positions = {{-1, -1, -2}, {1, -1, -2}, {0, 1, -2}};
    mesh.triangles = {{{0, 1, 2}}};
    const uint32_t triangle = scene.addMesh(mesh);
    const uint32_t sphere = scene.addSphere({{0, 0, -5}, 1});
    scene.addSphere({{0, 0, -5}, 0.5}, 2u); // not seen by these rays
    scene.build();

    Ray ray = rayFrom({0, 0, 0}, {0, 0, -1});
    std::vector<Hit> hits;
    scene.hitsAlong(ray, 1u, hits);
    ASSERT_EQ(hits.size(), 4u);
    const uint32_t shapes[] = {triangle, sphere, sphere, plane};
    const double distances[] = {2, 4, 6, 10};
    for (size_t k = 0; k < hits.size(); ++k) {
        EXPECT_EQ(hits[k].shape, shapes[k]) << k;
        EXPECT_NEAR(hits[k].t, distances[k], 1e-12) << k;
    }
    Hit nearest;
    ASSERT_TRUE(scene.intersect(ray, nearest, 1u));
    EXPECT_EQ(nearest.t, hits[0].t);
    EXPECT_EQ(nearest.normal.z, hits[0].normal.z);

    ray.tMin = 4.5;
    ray.tMax = 8;
    scene.hitsAlong(ray, 1u, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].t, 6, 1e-12);
}

// A ray through the joint of two strand segments meets both at the same
// distance: the lower segment is the hit, whichever is found first.
TEST(Geometry, AJointOfTwoStrandSegmentsIsTheLowerSegment) {
    Strands strands;
    strands.points = {{-1, 0, -3}, {0, 0, -3}, {1, 0, -3}};
    strands.firstPoint = {0, 3};
    strands.width = 0.1;
    for (const bool reversed : {false, true}) {
        Strands shape = strands;
        if (reversed) {
            std::swap(shape.points[0], shape.points[2]);
        }
        SceneGeometry scene;
        scene.addStrands(shape);
        scene.build();
        Hit hit;
        ASSERT_TRUE(scene.intersect(rayFrom({0, 0, 0}, {0, 0, -1}), hit));
        EXPECT_NEAR(hit.t, 3.0, 1e-12);
        EXPECT_EQ(hit.triangle, 0u) << (reversed ? "reversed" : "in order");
    }
}

// A ray leaving a strand passes over the segment it leaves and, at a joint,
// the neighbour there; the rest of the strand and other strands still occlude.
TEST(Geometry, ARayLeavingAStrandPassesOverItsOwnSegmentsOnly) {
    Strands strands;
    // Strand 0 along x at (y, z) = (0, -3), radius 0.2, two segments; strand 1
    // parallel to it at (-1, -2).
    strands.points = {{-1, 0, -3}, {0, 0, -3}, {1, 0, -3}, {-1, -1, -2}, {1, -1, -2}};
    strands.firstPoint = {0, 3, 5};
    strands.width = 0.4;
    SceneGeometry scene;
    const uint32_t shape = scene.addStrands(strands);
    scene.build();
    struct Case {
        const char* what;
        Vec3 origin, direction;
        uint32_t startSegment;
        bool occluded;
    };
    const Vec3 steep{0, -1, 0.2}; // through the strand's own axis, missing strand 1
    const Case cases[] = {
        {"its own segment", {0.5, 0.1, -3}, steep, 1, false},
        {"the neighbour at the joint", {0.05, 0.1, -3}, steep, 0, false},
        {"the neighbour away from the joint", {-0.5, 0.1, -3}, {1, -0.1, 0}, 0, true},
        {"another strand", {0.5, 0.1, -3}, {0, -1, 1}, 1, true},
    };
    for (const Case& c : cases) {
        Ray ray = rayFrom(c.origin, c.direction);
        EXPECT_TRUE(scene.occluded(ray)) << c.what << ": the ribbon meets a ray from its own surface";
        ray.start = {shape, c.startSegment};
        EXPECT_EQ(scene.occluded(ray), c.occluded) << c.what;
        std::vector<Hit> hits;
        scene.hitsAlong(ray, everyRay, hits);
        EXPECT_EQ(!hits.empty(), c.occluded) << c.what;
    }
}

TEST(Geometry, InvisibleShapesAndTheRayRangeAreRespected) {
    SceneGeometry scene;
    scene.addSphere({{0, 0, -3}, 1}, 1u);
    scene.addSphere({{0, 0, -8}, 1}, 2u);
    scene.build();
    Hit hit;
    ASSERT_TRUE(scene.intersect(rayFrom({0, 0, 0}, {0, 0, -1}), hit, 2u));
    EXPECT_EQ(hit.shape, 1u);
    EXPECT_FALSE(scene.occluded(rayFrom({0, 0, -5.5}, {0, 0, 1}), 2u));
    EXPECT_TRUE(scene.occluded(rayFrom({0, 0, -5.5}, {0, 0, 1}), 1u));

    Ray shortRay = rayFrom({0, 0, 0}, {0, 0, -1});
    shortRay.tMax = 1.5;
    Hit none;
    EXPECT_FALSE(scene.intersect(shortRay, none));
}

// A shadow ray ends a little before the light it runs to; a triangle there
// (the light's own shape) is out of its range, and one a little nearer is in it.
TEST(Geometry, ATriangleJustBeyondTheRangeIsNotMet) {
    Mesh mesh;
    mesh.positions = {{-1, -1, -10}, {1, -1, -10}, {0, 1, -10}};
    mesh.triangles = {{{0, 1, 2}}};
    SceneGeometry scene;
    scene.addMesh(mesh);
    scene.build();
    for (const auto& [tMax, met] : {std::pair{10 - 1e-4, false}, std::pair{10 + 1e-4, true}}) {
        Ray ray = rayFrom({0, 0, 0}, {0, 0, -1});
        ray.tMax = tMax;
        Hit hit;
        std::vector<Hit> hits;
        scene.hitsAlong(ray, everyRay, hits);
        EXPECT_EQ(scene.intersect(ray, hit), met) << tMax;
        EXPECT_EQ(scene.occluded(ray), met) << tMax;
        EXPECT_EQ(hits.size(), met ? 1u : 0u) << tMax;
    }
}

// A placement that turns a mesh about y by a third of a right angle, scales it
// by 1.5 and moves it to `offset`.
Placement turnedAndMoved(Vec3 offset) {
    const float c = std::cos(0.5235988f) * 1.5f, s = std::sin(0.5235988f) * 1.5f;
    const float k = 1 / (1.5f * 1.5f);
    return {{c, 0, -s, 0, 0, 1.5f, 0, 0, s, 0, c, 0, static_cast<float>(offset.x),
             static_cast<float>(offset.y), static_cast<float>(offset.z), 1},
            {c * k, 0, s * k, 0, 0, 1 / 1.5f, 0, 0, -s * k, 0, c * k, 0, 0, 0, 0, 1}};
}

// Triangles of a mesh placed by an instance are met as the instance's shape,
// also where a primitive of our own with the same numbers lies behind them.
TEST(Geometry, APlacedMeshIsMetAsItsOwnShape) {
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    mesh->triangles = {{{0, 1, 2}}};
    SceneGeometry scene;
    const uint32_t sphere = scene.addSphere({{0, 0, -10}, 1});
    const uint32_t near = scene.addMesh(mesh, turnedAndMoved({0, 0, -3}));
    const uint32_t far = scene.addMesh(mesh, turnedAndMoved({0, 0, -6}));
    scene.build();
    const Ray ray = rayFrom({0, 0, 0}, {0, 0, -1});
    Hit hit;
    ASSERT_TRUE(scene.intersect(ray, hit));
    EXPECT_EQ(hit.shape, near);
    EXPECT_NEAR(hit.t, 3.0, 1e-6);
    EXPECT_NEAR(hit.point.z, -3.0, 1e-6);
    std::vector<Hit> hits;
    scene.hitsAlong(ray, everyRay, hits);
    ASSERT_EQ(hits.size(), 4u);
    const uint32_t shapes[] = {near, far, sphere, sphere};
    for (size_t k = 0; k < hits.size(); ++k) {
        EXPECT_EQ(hits[k].shape, shapes[k]) << k;
    }
}

// Far from the origin a hit point rounded to single precision (as a shading
// state holds it) lies off its surface by more than a ray's least distance;
// from the offset origin no ray leaving the surface, to either side, meets it
// again: on a mesh in world space and on one placed there by an instance.
TEST(Geometry, ARayLeavingAHitDoesNotMeetItsSurfaceAgain) {
    const Vec3 far{3e4, -2e4, -5e4};
    const Vec3 corners[] = {{-300, -200, 10}, {300, -250, -30}, {20, 300, 40}};
    Mesh world;
    auto object = std::make_shared<Mesh>();
    for (const Vec3& corner : corners) {
        world.positions.push_back(far + corner);
        object->positions.push_back(corner);
    }
    world.triangles = object->triangles = {{{0, 1, 2}}};
    for (const bool placed : {false, true}) {
        SceneGeometry scene;
        placed ? scene.addMesh(object, turnedAndMoved(far)) : scene.addMesh(world);
        scene.build();
        std::mt19937 random(3);
        std::uniform_real_distribution<double> spread(-100, 100);
        int leftAgain = 0;
        for (int r = 0; r < 500; ++r) {
            const Vec3 from = far + Vec3{0, 0, 5000};
            const Ray ray = rayFrom(from, far + Vec3{spread(random), spread(random), 0} - from);
            Hit hit;
            ASSERT_TRUE(scene.intersect(ray, hit));
            const Vec3 held{static_cast<float>(hit.point.x), static_cast<float>(hit.point.y),
                            static_cast<float>(hit.point.z)};
            const Vec3 error = hit.pointError + absolute(held - hit.point);
            const Vec3 n = hit.geometricNormal;
            const Vec3 mirrored = ray.direction - n * (2 * dot(ray.direction, n));
            for (const Vec3 direction : {mirrored, ray.direction}) {
                const Vec3 origin = offsetOrigin(held, n, offsetDistance(held, error, n), direction);
                Hit again;
                leftAgain += scene.intersect({origin, direction}, again) ? 1 : 0;
            }
        }
        EXPECT_EQ(leftAgain, 0) << (placed ? "placed" : "in world space");
    }
}

} // namespace
