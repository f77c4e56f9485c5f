// The subsurface scatter cache through the stand-in renderer: the early-outs,
// the falloff weights at the radius, one cache per material object and
// instance keeping its first parameters, points beyond the scene box, and the
// dense and hashed caches under real render threads, where every point is lit
// exactly once and the image is the one a single thread gives.
#include "foundation/keloVectorMath.h"
#include "host_test.h"
#include "kelo/keloAreaLightTerms.h"
#include "kelo/keloScatter.h"
#include "library_export.h"
#include "object_geometry.h"
#include "probe/scatter_probe.h"
#include "probe_shaders.h"
#include "scatter/keloScatterCache.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using vorn::host::TriangleBox;
using vorn::test::LightSample;

constexpr miColor radiance{0.8f, 0.4f, 0.2f, 1.0f};

// The triangle (0,0,0) (1,0,0) (0,1,0): with radius 0.5 and density 2 it takes one point.
TriangleBox unitTriangle() {
    TriangleBox box;
    box.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    box.triangles = {{0, 1, 2}};
    return box;
}

// n x n quads over [0, size]^2 in the plane z = 0, facing +z.
TriangleBox flatSquare(miUint n, miScalar size) {
    TriangleBox box;
    for (miUint j = 0; j <= n; ++j) {
        for (miUint i = 0; i <= n; ++i) {
            box.positions.push_back({size * i / n, size * j / n, 0.0f});
        }
    }
    for (miUint j = 0; j < n; ++j) {
        for (miUint i = 0; i < n; ++i) {
            const miUint a = j * (n + 1) + i;
            box.triangles.push_back({a, a + 1, a + n + 1});
            box.triangles.push_back({a + 1, a + n + 2, a + n + 1});
        }
    }
    return box;
}

bool same(const miColor& a, const miColor& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every point of the cache's lit cells (dense) or filled buckets (hashed).
std::vector<const ScatterPoint*> litPoints(const ScatterCache& cache) {
    const long long cells = cache.bucketCount != 0
                                ? cache.bucketCount
                                : static_cast<long long>(cache.grid.nx) * cache.grid.ny * cache.grid.nz;
    std::vector<const ScatterPoint*> points;
    for (long long c = 0; c < cells; ++c) {
        const ScatterCell& cell = cache.cells[c];
        if (cache.bucketCount != 0 ? cell.key != 0 : cell.lit.load() != 0) {
            for (const ScatterPoint* p = cell.first; p != nullptr; p = p->next) {
                points.push_back(p);
            }
        }
    }
    return points;
}

// The tests' probe shaders (the connected colour, a light with chosen light data,
// a material calling the scatter lookup), built from the SDK sources with them.
class ScatterTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        host().lifeCycle().addLibrary(&probeShaders());
        material = createMaterial(ScatterBlock{});
        options().globalIllumination = 1;
        serviceAnswers().averageRadiance = radiance;
        host().scene().boxMin = {0.0f, 0.0f, -1.0f};
        host().scene().boxMax = {1.0f, 1.0f, 1.0f};
        state()->org = {0.5f, 0.5f, 2.0f};
    }

    void TearDown() override {
        for (ScatterCache*& list : lists) {
            LIBRARY_EXPORT(destroy_scatter)(state(), &list);
            EXPECT_EQ(list, nullptr);
        }
        HostTest::TearDown();
    }

    // A material object: an instance with the scatter block (any export serves as its shader).
    miTag createMaterial(const ScatterBlock& block) { return createShader("keloTraversal", block); }
    ScatterBlock& block(miTag shader) { return parameters<ScatterBlock>(shader); }

    // An object with these boxes and an instance of it, shaded from now on.
    miTag addSurface(const std::vector<TriangleBox>& boxes) {
        const miTag object = addItem<miObject>(miDB_OBJECT);
        EXPECT_TRUE(vorn::host::setObjectGeometry(host().database(), object, boxes));
        const miTag instance = addInstance(object);
        state()->instance = instance;
        return instance;
    }

    // A material object's cache list, destroyed at the end of the test.
    ScatterCache** newList() {
        lists.push_back(nullptr);
        return &lists.back();
    }

    miColor scatterAt(const miVector& p, ScatterCache** list, miTag shader, miState* on) {
        on->shader = &function(shader);
        on->point = p;
        const ScatterBlock& b = block(shader);
        miColor result{9.0f, 9.0f, 9.0f, 9.0f};
        LIBRARY_EXPORT(compute_scatter)
        (&result, &b.scatterColor, &b.scatterRadius, &b.scatterDensity, &b.scatterFalloff, &b.scatterLimit,
         &b.scatterBuckets, &b.diffuse, &b.color, &b.translucence, &b.translucenceFocus, &b.translucenceDepth,
         &b.normalInput, &b.indirectInput, &b.indirectTint, on, list);
        return result;
    }
    miColor scatterAt(const miVector& p, ScatterCache** list) {
        return scatterAt(p, list, material, state());
    }

    // The one point of the unit triangle's cache.
    const ScatterPoint& onlyPoint(ScatterCache* cache) {
        const std::vector<const ScatterPoint*> points = litPoints(*cache);
        EXPECT_EQ(points.size(), 1u);
        return *points.at(0);
    }

    miTag material = 0;
    std::deque<ScatterCache*> lists; // stays where it is as it grows
};

TEST_F(ScatterTest, FalloffWeightsAtTheRadius) {
    addSurface({unitTriangle()});
    ScatterCache** list = newList();
    scatterAt({0.25f, 0.25f, 0.0f}, list);
    const ScatterPoint& point = onlyPoint(*list);
    EXPECT_NEAR(point.colour.x, radiance.r, 1e-6f);
    // Straight above the point at exactly the radius.
    const miVector atRadius{point.position.x, point.position.y, 0.5f};
    struct Case {
        miInteger falloff;
        bool counted;
    };
    // 1 and 2 reach 0 at the radius; 3 gives exp(-1 / 0.08686) = 1.00015e-5, just above the cut.
    for (const Case c :
         {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, true}, Case{4, false}, Case{-1, false}}) {
        block(material).scatterFalloff = c.falloff;
        const miColor result = scatterAt(atRadius, list);
        const miColor expected =
            c.counted ? miColor{radiance.r * 1.0f, radiance.g * 0.5f, radiance.b * 0.25f, 0.0f} : miColor{};
        EXPECT_NEAR(result.r, expected.r, 1e-5f) << "falloff " << c.falloff;
        EXPECT_NEAR(result.g, expected.g, 1e-5f) << "falloff " << c.falloff;
        EXPECT_NEAR(result.b, expected.b, 1e-5f) << "falloff " << c.falloff;
        EXPECT_EQ(result.a, 0.0f);
    }
    // Just beyond the radius nothing counts.
    block(material).scatterFalloff = 0;
    EXPECT_TRUE(same(scatterAt({point.position.x, point.position.y, 0.5001f}, list), miColor{}));
}

TEST_F(ScatterTest, EarlyOutsGiveBlack) {
    addSurface({unitTriangle()});
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool cacheMade;
    };
    const Case cases[] = {
        {"no radius", [this] { block(material).scatterRadius = 0.0f; }, false},
        {"negative radius", [this] { block(material).scatterRadius = -1.0f; }, false},
        {"NaN radius", [this] { block(material).scatterRadius = std::nanf(""); }, false},
        {"density 0", [this] { block(material).scatterDensity = 0; }, false},
        {"depth at the limit",
         [this] {
             state()->reflectionLevel = 1;
             state()->refractionLevel = 3;
         },
         false},
        {"query 116 fails", [this] { setQueryFailure(miQ_GEO_HAS_DATA); }, false},
        {"rendering mode", [this] { setQueryAnswer(miQ_RENDER_MODE, miInteger{1}); }, false},
        {"no shader lock", [this] { setQueryFailure(miQ_FUNC_LOCK); }, false},
        {"no scene box", [this] { setQueryFailure(miQ_SCENE_BBOX_MAX); }, false},
        {"negative bucket count", [this] { block(material).scatterBuckets = -5; }, false},
        {"nothing in reach", [] {}, true},
    };
    for (const Case& c : cases) {
        block(material) = ScatterBlock{};
        state()->reflectionLevel = state()->refractionLevel = 0;
        queries().clear();
        c.arrange();
        ScatterCache** list = newList();
        const miVector away{0.25f, 0.25f, c.cacheMade ? 0.9f : 0.0f};
        EXPECT_TRUE(same(scatterAt(away, list), miColor{})) << c.name;
        EXPECT_EQ(*list != nullptr, c.cacheMade) << c.name;
    }
}

TEST_F(ScatterTest, EachMaterialObjectAndInstanceHasItsOwnCacheWithItsFirstParameters) {
    const miTag first = addSurface({unitTriangle()});
    ScatterCache** list = newList();
    const miColor before = scatterAt({0.25f, 0.25f, 0.0f}, list);
    ScatterCache* cache = *list;
    ASSERT_NE(cache, nullptr);

    // Later calls with other parameters keep the cache and what it was made with.
    block(material).scatterRadius = 0.05f;
    block(material).scatterDensity = 500;
    block(material).scatterBuckets = 3;
    EXPECT_TRUE(same(scatterAt({0.25f, 0.25f, 0.0f}, list), before));
    EXPECT_EQ(*list, cache);
    EXPECT_EQ(cache->next, nullptr);
    EXPECT_EQ(cache->radius, 0.5f);
    EXPECT_EQ(cache->pointsPerDisc, 2);
    EXPECT_EQ(cache->bucketCount, 0);
    EXPECT_EQ(cache->instance, first);

    // A second material object on the same instance builds a cache of its own.
    const miTag other = createMaterial(ScatterBlock{});
    ScatterCache** otherList = newList();
    scatterAt({0.25f, 0.25f, 0.0f}, otherList, other, state());
    ASSERT_NE(*otherList, nullptr);
    EXPECT_NE(*otherList, cache);
    EXPECT_EQ((*otherList)->instance, first);

    // A second instance of the first material joins its list in front.
    block(material) = ScatterBlock{};
    const miTag second = addSurface({unitTriangle()});
    scatterAt({0.25f, 0.25f, 0.0f}, list);
    ASSERT_NE(*list, cache);
    EXPECT_EQ((*list)->instance, second);
    EXPECT_EQ((*list)->next, cache);

    LIBRARY_EXPORT(destroy_scatter)(state(), nullptr); // accepted
}

TEST_F(ScatterTest, PointsBeyondTheSceneBoxStayInTheGrid) {
    // The box covers a quarter of the square; the rest of its points are filed at the border.
    host().scene().boxMax = {0.5f, 0.5f, 0.1f};
    host().scene().boxMin = {0.0f, 0.0f, -0.1f};
    addSurface({flatSquare(4, 1.0f)});
    block(material).scatterRadius = 0.1f;
    ScatterCache** list = newList();
    for (const miVector p : {miVector{0.9f, 0.9f, 0.0f}, miVector{0.55f, 0.3f, 0.0f},
                             miVector{-3.0f, 0.2f, 0.0f}, miVector{0.25f, 0.25f, 0.0f}}) {
        const miColor result = scatterAt(p, list);
        EXPECT_TRUE(std::isfinite(result.r) && std::isfinite(result.g) && std::isfinite(result.b));
    }
    EXPECT_GT(scatterAt({0.55f, 0.3f, 0.0f}, list).r, 0.0f) << "the points filed at the border are found";
}

TEST_F(ScatterTest, LitColourSumsTheLightSamplesAndTheIndirectLight) {
    addSurface({unitTriangle()});
    options().globalIllumination = 0;
    options().finalGather = 1; // any of the indirect switches
    const AreaLightData square{{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {0, 0, -1}};
    const miTag ambient = createShader("probeScatterLight",
                                       ProbeScatterLightParameters{{0.2f, 0.2f, 0.2f, 1}, 1, 0, miFALSE, {}});
    const miTag area =
        createShader("probeScatterLight", ProbeScatterLightParameters{{1, 1, 1, 1}, 0, 1, miTRUE, square});
    const miTag plain = 1000; // another library's light: no light data of its own

    const miColor c{0.5f, 1.0f, 1.0f, 1.0f};
    const miColor tint{1.0f, 0.5f, 1.0f, 1.0f};
    const miScalar kd = 0.5f;
    const miScalar t = 0.25f; // depth 0.5 without focus: the full amount for every sample
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool lights;
        miColor incoming; // the indirect light the point sees
        bool liftedNormal;
    };
    const miColor connectedIndirect{0.1f, 0.2f, 0.3f, 1.0f};
    const Case cases[] = {
        {"lights and gathering", [] {}, true, radiance, false},
        {"compositing mode 6: no lights",
         [this] { baseStateField<miUint>(offsetof(VornBaseState, compositingMode)) = 6; }, false, radiance,
         false},
        {"connected indirect input",
         [&] { connectValue(material, offsetof(ScatterBlock, indirectInput), connectedIndirect); }, true,
         connectedIndirect, false},
        {"no indirect switch", [this] { options().finalGather = 0; }, true, {}, false},
        {"normal input into the surface",
         [this] {
             connectValue(material, offsetof(ScatterBlock, normalInput), miVector{1.0f, 0.0f, -0.1f});
         },
         true, radiance, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        block(material) = ScatterBlock{};
        block(material).color = c;
        block(material).indirectTint = tint;
        block(material).diffuse = kd;
        block(material).translucence = t;
        block(material).translucenceDepth = 0.5f;
        // Two samples of the plain light, the second from behind; one each of the others.
        tracing().clear();
        tracing().setLightList({plain, ambient, area});
        tracing().queueLightSample(plain, LightSample{{1, 1, 1, 1}, {0, 0, 1}, 0.5f, 2});
        tracing().queueLightSample(plain, LightSample{{0.5f, 0.5f, 0.5f, 1}, {0, 0, -1}, -0.2f, 2});
        tracing().queueLightSample(ambient, LightSample{{}, {0, 0, 1}, 1.0f, 1, ambient});
        tracing().queueLightSample(area, LightSample{{}, {0, 0, 1}, 1.0f, 1, area});
        test.arrange();
        ScatterCache** list = newList();
        scatterAt({0.25f, 0.25f, 0.0f}, list);
        const ScatterPoint& point = onlyPoint(*list);

        const miVector normal =
            test.liftedNormal ? kelo::normalised(miVector{1.0f, 0.0f, 0.0015f}) : miVector{0, 0, 1};
        const miScalar areaTerm =
            LIBRARY_EXPORT(arealight_lambertian_reflect)(&point.position, &normal, square.corner);
        const miScalar plainLight = ((0.5f * kd + t) * 1.0f + t * 0.5f) / 2.0f;
        const miScalar direct = test.lights ? plainLight + 0.2f + (kelo::max(areaTerm, 0.0f) * kd + t) : 0.0f;
        const miScalar expected[3] = {direct * c.r + test.incoming.r * tint.r * c.r * kd,
                                      direct * c.g + test.incoming.g * tint.g * c.g * kd,
                                      direct * c.b + test.incoming.b * tint.b * c.b * kd};
        EXPECT_NEAR(point.colour.x, expected[0], 1e-5f);
        EXPECT_NEAR(point.colour.y, expected[1], 1e-5f);
        EXPECT_NEAR(point.colour.z, expected[2], 1e-5f);
        baseStateField<miUint>(offsetof(VornBaseState, compositingMode)) = 0;
        options().finalGather = 1;
        host().shaders().setEntry(material, offsetof(ScatterBlock, indirectInput), 0);
        host().shaders().setEntry(material, offsetof(ScatterBlock, normalInput), 0);
    }
}

// Render threads of their own, each with its render context; the points take
// a grey from a connected shader that varies over the surface.
class ScatterThreadTest : public ScatterTest {
  protected:
    void SetUp() override {
        ScatterTest::SetUp();
        connect(material, offsetof(ScatterBlock, color),
                createShader("probeScatterPointColour", miInteger{0}));
        serviceAnswers().averageRadiance = {0.5f, 0.5f, 0.5f, 1.0f};
        host().scene().boxMin = {0.0f, 0.0f, -0.1f};
        host().scene().boxMax = {1.0f, 1.0f, 0.1f};
        addSurface({flatSquare(10, 1.0f)});
        block(material).scatterRadius = 0.05f;
        block(material).scatterDensity = 4;
    }

    // Scatter at the lattice x lattice points of the square, shared out over the threads.
    std::vector<miColor> shadeLattice(int threadCount, ScatterCache** list, miUint lattice) {
        std::vector<miState> states(static_cast<size_t>(threadCount), *state());
        for (int t = 0; t < threadCount; ++t) {
            miRenderContext* context = host().createRenderContext();
            states[t].renderContext = context;
            states[t].child = context->childBuffer(1);
            states[t].threadNumber = static_cast<miUint>(t);
        }
        std::vector<miColor> results(static_cast<size_t>(lattice) * lattice);
        std::atomic<int> waiting{threadCount};
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                --waiting;
                while (waiting.load() > 0) {
                    std::this_thread::yield();
                }
                for (size_t k = static_cast<size_t>(t); k < results.size();
                     k += static_cast<size_t>(threadCount)) {
                    const miVector p{(static_cast<miScalar>(k % lattice) + 0.5f) / lattice,
                                     (static_cast<miScalar>(k / lattice) + 0.5f) / lattice, 0.0f};
                    results[k] = scatterAt(p, list, material, &states[t]);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        return results;
    }

    // Every point of a lit cell was lit exactly once: as many flushes of a point's
    // state as lit points, and each holds a grey (an unlit point still holds its
    // barycentric coordinates and triangle number).
    void expectEachPointLitOnce(const ScatterCache& cache, int flushes) {
        const std::vector<const ScatterPoint*> points = litPoints(cache);
        EXPECT_GT(points.size(), 100u);
        EXPECT_EQ(static_cast<size_t>(flushes), points.size());
        for (const ScatterPoint* p : points) {
            ASSERT_EQ(p->colour.x, p->colour.y);
            ASSERT_EQ(p->colour.x, p->colour.z);
            ASSERT_GT(p->colour.x, 0.0f);
        }
    }
};

TEST_F(ScatterThreadTest, EightThreadsLightEveryPointOnceAndShadeAsOneThreadDoes) {
    struct Mode {
        const char* name;
        miInteger buckets;
        bool oneFillPerCell; // no bucket is refilled
        miUint lattice;
    };
    // 21 x 21 x 5 cells: 2205 buckets give each cell its own.
    for (const Mode mode : {Mode{"dense", 0, true, 16}, Mode{"hashed", 2205, true, 16},
                            Mode{"hashed, shared buckets", 7, false, 8}}) {
        SCOPED_TRACE(mode.name);
        block(material).scatterBuckets = mode.buckets;
        serviceAnswers().cacheFlushes = 0;
        ScatterCache** alone = newList();
        const std::vector<miColor> reference = shadeLattice(1, alone, mode.lattice);
        int flushes = serviceAnswers().cacheFlushes.exchange(0);
        if (mode.oneFillPerCell) {
            expectEachPointLitOnce(**alone, flushes);
        }
        ScatterCache** shared = newList();
        const std::vector<miColor> shaded = shadeLattice(8, shared, mode.lattice);
        flushes = serviceAnswers().cacheFlushes.exchange(0);
        if (mode.oneFillPerCell) {
            expectEachPointLitOnce(**shared, flushes);
        }
        bool lit = false;
        for (size_t k = 0; k < shaded.size(); ++k) {
            ASSERT_TRUE(same(shaded[k], reference[k])) << "lattice point " << k;
            lit = lit || shaded[k].r > 0.0f;
        }
        EXPECT_TRUE(lit);
    }
}

// A lookup in the lighting of the same cache, on the same thread: the point's
// colour comes from a material that looks into the cache being filled.
class ScatterNestingTest : public ScatterTest {
  protected:
    void SetUp() override {
        ScatterTest::SetUp();
        host().setLibrary(&probeShaders());
    }
};

TEST_F(ScatterNestingTest, ALookupInsideTheCachesOwnLightingAnswersBlackInsteadOfWaiting) {
    addSurface({unitTriangle()});
    ScatterCache* list = nullptr;
    ProbeScatterMaterialParameters paras{ScatterBlock{}, &list};
    paras.scatter.scatterLimit = 10;
    const miTag inner = createShader("probeScatterMaterial", paras);
    const miTag outer = createShader("probeScatterMaterial", paras);
    connect(outer, offsetof(ProbeScatterMaterialParameters, scatter.color), inner);

    auto done = std::make_shared<std::promise<miColor>>();
    std::future<miColor> result = done->get_future();
    std::thread([this, outer, done] {
        miColor colour{9, 9, 9, 9};
        call(outer, &colour);
        done->set_value(colour);
    }).detach();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the nested lookup waits for its own lighting";
        std::_Exit(EXIT_FAILURE);
    }
    EXPECT_GE(evaluations(outer, offsetof(ProbeScatterMaterialParameters, scatter.color)), 1);
    EXPECT_TRUE(same(result.get(), miColor{})) << "the nested lookup gave the point black";
    reinterpret_cast<decltype(&destroy_scatter)>(probeShaders().symbol("destroy_scatter"))(state(), &list);
}

} // namespace
