// What the shading engines prepare before a surface runs: the texture list, the
// surface derivatives and the camera origin they build on, the filter
// footprints, and the two small engines that only return a colour.
#include "frameBuffers/keloShadingEngineParameters.h"
#include "host_test.h"
#include "kelo/keloCameraOrigin.h"
#include "kelo/keloSurfaceDerivatives.h"
#include "kelo/keloVornBaseState.h"
#include "library_export.h"
#include "probe/internal_toolkit_probe.h"
#include "probe_shaders.h"

#include <cmath>
#include <cstring>

namespace {

using vorn::test::Channel;

class ShadingStateTest : public vorn::test::HostTest {
  protected:
    VornBaseState& base() { return *reinterpret_cast<VornBaseState*>(baseState()); }

    // An object instance whose object space is internal space scaled by `scale` along x.
    miTag scaledInstance(miScalar scale) {
        const miTag instance = addInstance(addItem<miObject>(miDB_OBJECT));
        item<miInstance>(instance).toWorld[0] = scale;
        item<miInstance>(instance).toObject[0] = 1.0f / scale;
        return instance;
    }

    // A camera 10 units above a plane, looking straight down at it (camera space
    // = internal space): pixels of 1/64 on the image plane at z = -1.
    void lookDownAtAPlane() {
        base().filterMode = 1;
        base().importanceLow = 0.0f;
        base().footprintScale = 1.0f;
        const miScalar rasterToCamera[5] = {-0.5f, -0.5f, -1.0f, 1.0f / 64, 1.0f / 64};
        std::memcpy(base().rasterToCamera, rasterToCamera, sizeof rasterToCamera);
        state()->rasterX = 32.0f;
        state()->rasterY = 32.0f;
        state()->point = {0.0f, 0.0f, -10.0f};
        state()->normal = {0.0f, 0.0f, 1.0f};
        state()->dot_nd = -1.0f;
        setDerivatives({1, 0, 0}, {0, 1, 0});
    }

    void setDerivatives(const miVector& dPdu, const miVector& dPdv) {
        derivs_[0] = dPdu;
        derivs_[1] = dPdv;
        state()->derivs = derivs_;
        state()->derivCount = 2;
    }

    miVector bumpU_[2]{};
    miVector bumpV_[2]{};
    miVector derivs_[2]{};
};

void expectVector(const miVector& actual, const miVector& expected, const char* what,
                  float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_F(ShadingStateTest, DerivativesComeFromTheBumpBasisThenTheSurfaceThenTheCamera) {
    const auto derivs = LIBRARY_EXPORT(get_derivs);
    state()->instance = scaledInstance(2.0f);
    bumpU_[0] = {1, 0, 0};
    bumpV_[0] = {0, 1, 0};
    bumpU_[1] = {0, 0, 3};
    bumpV_[1] = {1, 1, 0};
    state()->bumpU = bumpU_;
    state()->bumpV = bumpV_;
    state()->bumpCount = 2;
    setDerivatives({4, 1, 0}, {0, 0, 5});
    // The camera turned half a turn about y: camera x is internal -x, camera z internal -z.
    miInstance& camera = item<miInstance>(cameraInstanceTag());
    camera.toWorld[0] = camera.toWorld[10] = -1.0f;
    camera.toObject[0] = camera.toObject[10] = -1.0f;

    struct Case {
        int bumps;       // bump bases the geometry has
        int derivatives; // surface derivatives it has
        int space;
        int textureIndex;
        miVector u, v;
    };
    const Case cases[] = {
        {2, 2, DERIVS_OBJECT, 1, {0, 0, 3}, {1, 1, 0}},   // texture space 1's basis, object space
        {2, 2, DERIVS_INTERNAL, 1, {0, 0, 3}, {2, 1, 0}}, // into internal space
        {2, 2, DERIVS_CAMERA, 1, {0, 0, -3}, {-2, 1, 0}}, // and on into camera space
        {2, 2, DERIVS_OBJECT, 5, {1, 0, 0}, {0, 1, 0}},   // an index beyond the bases takes basis 0
        {0, 2, DERIVS_INTERNAL, 0, {4, 1, 0}, {0, 0, 5}}, // the surface derivatives
        {0, 2, DERIVS_OBJECT, 0, {2, 1, 0}, {0, 0, 5}},
        {0, 1, DERIVS_CAMERA, 0, {1, 0, 0}, {0, 0, 1}}, // one derivative is not a pair
        {0, 0, DERIVS_INTERNAL, 0, {-1, 0, 0}, {0, 0, -1}},
        {0, 0, DERIVS_OBJECT, 0, {-0.5f, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        state()->bumpCount = c.bumps;
        state()->derivCount = c.derivatives;
        miVector u{}, v{};
        derivs(state(), &u, &v, c.space, c.textureIndex);
        expectVector(u, c.u, "dPdu");
        expectVector(v, c.v, "dPdv");
    }
    // A null bump vector passes on to the surface derivatives.
    state()->bumpCount = 1;
    state()->derivCount = 2;
    bumpV_[0] = {1e-6f, 0, 0};
    miVector u{}, v{};
    derivs(state(), &u, &v, DERIVS_OBJECT, 0);
    expectVector(u, {2, 1, 0}, "dPdu from the surface");
}

TEST_F(ShadingStateTest, TheCameraOriginIsItsTranslationOverW) {
    struct Case {
        miScalar w;
        miVector origin;
    };
    for (const Case& c : {Case{1.0f, {3, 4, 5}}, Case{2.0f, {1.5f, 2, 2.5f}}, Case{0.0f, {3, 4, 5}}}) {
        miScalar* toWorld = item<miInstance>(cameraInstanceTag()).toWorld;
        toWorld[12] = 3.0f;
        toWorld[13] = 4.0f;
        toWorld[14] = 5.0f;
        toWorld[15] = c.w;
        miVector origin{};
        LIBRARY_EXPORT(origin_from_camera)(state(), &origin);
        expectVector(origin, c.origin, "origin");
    }
    state()->cameraInstance = addItem<miCamera>(miDB_CAMERA); // not an instance
    miVector origin{9, 9, 9};
    LIBRARY_EXPORT(origin_from_camera)(state(), &origin);
    expectVector(origin, {0, 0, 0}, "no camera instance");
}

TEST_F(ShadingStateTest, AStateWithoutATextureListGetsOne) {
    ASSERT_EQ(state()->texList, nullptr);
    PROBE_EXPORT(probePrepareShadingState)(state(), false);
    miInteger size = 0;
    void* stored = shaderState("keloTexList", &size);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(renderContext()->shaderState.lifetime("keloTexList"), miSS_LIFETIME_RECT);
    EXPECT_EQ(static_cast<void*>(state()->texList), stored);
    expectVector(state()->texList[0], {0, 0, 0}, "zero vector");

    miVector own[1] = {{0.5f, 0.25f, 0.0f}};
    state()->texList = own;
    PROBE_EXPORT(probePrepareShadingState)(state(), false);
    EXPECT_EQ(state()->texList, own);
}

TEST_F(ShadingStateTest, FilterModeZeroGivesTheConstantSizeWhateverTheRay) {
    base().filterMode = 0;
    base().constantFilterSize = 2.0f;
    for (miInteger type : {miRAY_EYE, miRAY_REFLECT, miRAY_TRANSPARENT}) {
        state()->type = type;
        PROBE_EXPORT(probePrepareShadingState)(state(), false);
        expectVector(base().textureFootprint, {2, 2, 2}, "texture footprint");
        expectVector(base().pixelFootprint, {2, 2, 2}, "pixel footprint");
    }
}

TEST_F(ShadingStateTest, RaysOfLowImportanceTakeTheDistanceEstimate) {
    lookDownAtAPlane();
    state()->dot_nd = -0.5f;
    base().importanceLow = 0.5f;
    struct Case {
        miScalar weight;
        bool cheap;
    };
    for (const Case& c : {Case{0.4f, true}, Case{0.5f, false}}) {
        base().rayWeight = {c.weight, 0.1f, c.weight, 1.0f};
        PROBE_EXPORT(probePrepareShadingState)(state(), false);
        // 0.45 x distance 10 / |dot_nd| 0.5 = 9.
        const miScalar expected = c.cheap ? 9.0f : 0.45f * std::sqrt(2.0f) * 10.0f / 64;
        EXPECT_NEAR(base().pixelFootprint.x, expected, 1e-5f) << c.weight;
        if (c.cheap) {
            expectVector(base().textureFootprint, {9 * 1.5e-5f, 9 * 1.5e-5f, 0}, "cheap texture footprint");
        }
    }
}

TEST_F(ShadingStateTest, TheEyeFootprintIsThePixelOnTheTangentPlaneInTextureSpace) {
    lookDownAtAPlane();
    struct Case {
        miVector dPdu, dPdv;
        miVector expected; // (du, dv) in units of 1/64
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {5, 5, 0}},          // the pixel is 10/64 wide on the plane
        {{2, 0, 0}, {0, 1, 0}, {2.5f, 5, 0}},       // u runs twice as fast
        {{100, 0, 0}, {0, 1, 0}, {0.05f, 0.5f, 0}}, // dv lowered to 10 du
        // A turned frame: the (u, v) box of the pixel is twice its area, and is scaled down to it.
        {{1, 1, 0}, {-1, 1, 0}, {3.5355339f, 3.5355339f, 0}},
    };
    for (const Case& c : cases) {
        setDerivatives(c.dPdu, c.dPdv);
        PROBE_EXPORT(probeComputeEyeRayFilterFootprint)(state());
        const miVector expected{c.expected.x / 64, c.expected.y / 64, 0};
        expectVector(base().textureFootprint, expected, "texture footprint", 1e-6f);
        const miScalar pixel = 0.45f * std::sqrt(2.0f) * 10.0f / 64;
        expectVector(base().pixelFootprint, {pixel, pixel, 0}, "pixel footprint", 1e-6f);
    }
}

TEST_F(ShadingStateTest, DegenerateViewsGiveTheSmallestFootprint) {
    const miVector tiny{1e-8f, 1e-8f, 0};
    // A plane through the eye: the pixel's rays run along it.
    lookDownAtAPlane();
    state()->normal = {1, 0, 0};
    PROBE_EXPORT(probeComputeEyeRayFilterFootprint)(state());
    expectVector(base().textureFootprint, tiny, "plane through the eye", 0);
    expectVector(base().pixelFootprint, tiny, "plane through the eye", 0);

    // An orthographic camera seeing the plane edge-on.
    camera().orthographic = miTRUE;
    state()->normal = {0, 1, 0};
    PROBE_EXPORT(probeComputeEyeRayFilterFootprint)(state());
    expectVector(base().pixelFootprint, tiny, "edge-on orthographic", 0);

    // Parallel derivatives.
    camera().orthographic = miFALSE;
    lookDownAtAPlane();
    setDerivatives({1, 0, 0}, {2, 0, 0});
    PROBE_EXPORT(probeComputeEyeRayFilterFootprint)(state());
    expectVector(base().textureFootprint, tiny, "parallel derivatives", 0);
    EXPECT_GT(base().pixelFootprint.x, 1e-3f);

    // An item of kind 6 whose own kind field is 7.
    setDerivatives({1, 0, 0}, {0, 1, 0});
    const miTag item = addItem<miInteger>(6);
    this->item<miInteger>(item) = 7;
    state()->instance = addInstance(item);
    PROBE_EXPORT(probeComputeEyeRayFilterFootprint)(state());
    expectVector(base().textureFootprint, tiny, "kind 6 with kind field 7", 0);
    this->item<miInteger>(item) = 8;
    PROBE_EXPORT(probeComputeEyeRayFilterFootprint)(state());
    EXPECT_NEAR(base().textureFootprint.x, 5.0f / 64, 1e-6f) << "kind field 8";
}

TEST_F(ShadingStateTest, RaysBelowAReflectionTakeTheTriangleDensity) {
    base().filterMode = 1;
    base().footprintScale = 1.0f;
    // Texture density 100 along u and 1 along v at vertex 0.
    tracing().setTriangleVectors('p', {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    tracing().setTriangleVectors('t', {{{0, 0, 0}, {100, 0, 0}, {0, 1, 0}}});
    miState reflected = *state();
    reflected.type = miRAY_REFLECT;
    miState transparent = *state();
    transparent.type = miRAY_TRANSPARENT;
    transparent.parent = &reflected;
    transparent.dist = 4.0;
    transparent.dot_nd = -0.5f;
    transparent.bary[0] = 1.0f;
    transparent.point = {0.0f, 0.0f, -10.0f};
    lookDownAtAPlane();

    PROBE_EXPORT(probePrepareShadingState)(&transparent, false);
    // s = 0.45 x 4; (du, dv) = (10, 1) after the aspect limit, over |dot_nd| 0.5.
    expectVector(base().pixelFootprint, {1.8f, 1.8f, 0}, "pixel footprint", 1e-6f);
    expectVector(base().textureFootprint, {1.8f * 10 / 0.5f, 1.8f * 1 / 0.5f, 0}, "texture footprint", 1e-5f);

    // Eye-only preparation ignores the ancestry.
    PROBE_EXPORT(probePrepareShadingState)(&transparent, true);
    EXPECT_LT(base().textureFootprint.x, 1.0f);

    // Without the triangle's vectors the density is the floor 1.5e-5; a zero-length
    // edge adds nothing.
    tracing().clear();
    transparent.bary[0] = 0.5f;
    transparent.bary[1] = 0.5f;
    PROBE_EXPORT(probeComputeSecondaryRayFilterFootprint)(&transparent);
    expectVector(base().textureFootprint, {1.8f * 1.5e-5f / 0.5f, 1.8f * 1.5e-5f / 0.5f, 0}, "no triangle",
                 1e-9f);
    tracing().setTriangleVectors('p', {{{0, 0, 0}, {0, 0, 0}, {0, 2, 0}}});
    tracing().setTriangleVectors('t', {{{0, 0, 0}, {5, 0, 0}, {0, 1, 0}}});
    PROBE_EXPORT(probeComputeSecondaryRayFilterFootprint)(&transparent);
    // Edges: 01 has no length; 02 gives dv 0.5; 12 gives du 2.5 and dv 0.5. Vertex 0 then
    // has (1.5e-5, 0.5), held to an aspect of 10; vertex 1 has (2.5, 0.5).
    const miScalar du = 0.5f * 1.5e-5f + 0.5f * 2.5f;
    const miScalar dv = 0.5f * 1.5e-4f + 0.5f * 0.5f;
    expectVector(base().textureFootprint, {1.8f * du / 0.5f, 1.8f * dv / 0.5f, 0}, "zero-length edge", 1e-5f);
}

struct EngineBlock {
    miColor color;
    miScalar alpha;
};
static_assert(sizeof(EngineBlock) == sizeof(ColorShadingEngineParameters), "the engines' block");

TEST_F(ShadingStateTest, TheSimpleEngineReturnsItsColourForEyeRaysOnly) {
    const miTag engine =
        createShader("keloVornSimpleShadingEngine", EngineBlock{{0.1f, 0.2f, 0.3f, 0.9f}, 0.5f});
    base().refractionRequest = 7;
    miColor result{};
    ASSERT_TRUE(call(engine, &result));
    EXPECT_EQ(result.r, 0.1f);
    EXPECT_EQ(result.b, 0.3f);
    EXPECT_EQ(result.a, 0.5f);
    EXPECT_EQ(base().refractionRequest, 0u);
    EXPECT_NE(state()->texList, nullptr);

    const miColor connected{0.7f, 0.6f, 0.5f, 0.4f};
    connectValue(engine, offsetof(EngineBlock, color), connected);
    ASSERT_TRUE(call(engine, &result));
    EXPECT_EQ(result.g, 0.6f);
    EXPECT_EQ(result.a, 0.5f);

    for (miInteger type : {miRAY_REFLECT, miRAY_TRANSPARENT, miRAY_SHADOW}) {
        miState ray = *state();
        ray.type = type;
        miColor untouched{9, 9, 9, 9};
        EXPECT_FALSE(call(engine, &untouched, &ray)) << type;
        EXPECT_EQ(untouched.r, 9.0f);
    }
    EXPECT_TRUE(messages(Channel::warning).empty());
}

TEST_F(ShadingStateTest, TheEnginesNeedTheBaseState) {
    const EngineBlock block{{0.1f, 0.2f, 0.3f, 0.9f}, 0.5f};
    renderContext()->shaderState.set("vornbase", nullptr, 0, 0);
    for (const char* name : {"keloVornSimpleShadingEngine", "keloVornRenderTargetShadingEngine"}) {
        const miTag engine = createShader(name, block);
        miColor result{9, 9, 9, 9};
        EXPECT_FALSE(call(engine, &result)) << name;
        EXPECT_EQ(result.r, 9.0f);
        EXPECT_EQ(shaderState("keloTexList"), nullptr) << name;
    }
    EXPECT_TRUE(messages(Channel::warning).empty());
    EXPECT_TRUE(messages(Channel::error).empty());
}

TEST_F(ShadingStateTest, TheRenderTargetEngineMapsThePixelIntoTextureVectorZero) {
    const miTag engine =
        createShader("keloVornRenderTargetShadingEngine", EngineBlock{{0.1f, 0.2f, 0.3f, 0.9f}, 1.0f});
    struct Case {
        miInteger width, height;
        miScalar rx, ry;
        miVector expected;
    };
    const Case cases[] = {
        {640, 480, 0, 0, {0.00078125f, 0.00104167f, 0}},
        {640, 480, 639, 479, {0.99921875f, 0.99895833f, 0}},
        {0, 0, 3, 3, {0, 0, 0}}, // an image without pixels
    };
    for (const Case& c : cases) {
        camera().xResolution = c.width;
        camera().yResolution = c.height;
        state()->rasterX = c.rx;
        state()->rasterY = c.ry;
        miColor result{};
        ASSERT_TRUE(call(engine, &result));
        EXPECT_EQ(result.a, 1.0f);
        ASSERT_NE(state()->texList, nullptr);
        expectVector(state()->texList[0], c.expected, "texture vector 0", 1e-7f);
    }
}

} // namespace
