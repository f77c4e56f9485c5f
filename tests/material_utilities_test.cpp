// The layered shader, shading map, surface shader and asset binder through the
// host: layer compositing with the importance cut-off and the ray weight put
// back, the shadow-ray shortcuts, the shading map's coordinates and restored
// texture vector, and the asset binder's call of its bound material.
#include "colour_expectations.h"
#include "frameBuffers/keloShadingEngineParameters.h"
#include "host_test.h"
#include "kelo/keloVornBaseState.h"
#include "shaders/keloAssetBinder.h"
#include "shaders/keloLayeredShader.h"
#include "shaders/keloShadingMap.h"
#include "shaders/keloSurfaceShader.h"

#include <cmath>

namespace {

// Black and opaque hold the same zeros; which name a test uses says whether a colour or a
// transparency is meant. Transparency is per channel, so 0 lets nothing through and 1 lets
// everything through.
constexpr miColor black{0, 0, 0, 0};
constexpr miColor opaque{0, 0, 0, 0};
constexpr miColor clear{1, 1, 1, 1};

void expectColour(const miColor& actual, const miColor& expected) {
    vorn::test::expectColourNear(actual, expected, 1e-5f);
}

// The layered block with its layers appended after the fixed part, where the
// renderer puts them: at whole elements from the array's storage slot.
struct TwoLayerBlock {
    LayeredShaderParameters head;
    // Fills the gap so that the first layer starts exactly two layer sizes after the storage slot.
    // The 2 here belongs with the array header set in twoLayers, so changing one without the other
    // makes the shader read its layers from the wrong bytes.
    char padding[2 * sizeof(LayeredShaderLayer) + offsetof(LayeredShaderParameters, layers.storage) -
                 sizeof(LayeredShaderParameters)];
    LayeredShaderLayer layers[2];
};

// Byte offset of the second layer within the block. Adding a member's offset gives the parameter
// position that connectValue and evaluations take.
constexpr size_t secondLayer = offsetof(TwoLayerBlock, layers) + sizeof(LayeredShaderLayer);

TwoLayerBlock twoLayers(const LayeredShaderLayer& top, const LayeredShaderLayer& below, miInteger matteMode) {
    // Zeroed first, so weightByLayerOpacity stays off unless a test turns it on.
    TwoLayerBlock b{};
    b.head.writeOperation = 1;
    b.head.writeFactor = 1.0f;
    b.head.layers = {2, 2, {}};
    b.layers[0] = top;
    b.layers[1] = below;
    b.head.matteOpacityMode = matteMode;
    // Neither 0 nor 1, so a matte result taken from this parameter can't be mistaken for a fully
    // clear or fully opaque one.
    b.head.matteOpacity = 0.5f;
    return b;
}

class LayeredShaderTest : public vorn::test::HostTest {
  protected:
    // Returned by reference into the base state, so a test can set the weight before the call and
    // read what the shader left there afterwards.
    miColor& rayWeight() { return baseStateField<miColor>(offsetof(VornBaseState, rayWeight)); }
    miScalar& importanceLow() { return baseStateField<miScalar>(offsetof(VornBaseState, importanceLow)); }
};

TEST_F(LayeredShaderTest, NoLayersLeaveTheSurfaceClear) {
    for (miInteger matteMode : {0, 1}) {
        TwoLayerBlock b = twoLayers({}, {}, matteMode);
        // The two layer slots are still in the block; the count alone makes the stack empty.
        b.head.layers.count = 0;
        SurfaceShaderReturnType result{};
        ASSERT_TRUE(call(createShader("keloVornLayeredShader", b), &result));
        expectColour(result.color, black);
        expectColour(result.transparency, clear);
        expectColour(result.glow, black);
        // Mode 1 hands back the matteOpacity parameter unchanged, while mode 0 gives zero.
        EXPECT_FLOAT_EQ(result.matteOpacity.r, matteMode == 1 ? 0.5f : 0.0f);
    }
}

TEST_F(LayeredShaderTest, AnOpaqueLayerBelowTheCutOffEndsTheStack) {
    // Glow differs from colour and red from blue, so the result shows which layer and which member
    // it came from.
    const LayeredShaderLayer red{{1, 0, 0, 1}, opaque, {0.2f, 0, 0, 1}};
    const LayeredShaderLayer blue{{0, 0, 1, 1}, opaque, {0, 0, 0.2f, 1}};
    struct Case {
        miScalar cutOff;
        int secondReads;
    };
    // Red is opaque, so the weight left for blue is 0. That is under a cut-off of 0.01 and blue is
    // not read, but it is not under a cut-off of 0, so blue is read once. The picture is the same
    // both ways, and only the read count tells the cases apart.
    for (const Case& c : {Case{0.01f, 0}, Case{0.0f, 1}}) {
        importanceLow() = c.cutOff;
        rayWeight() = {1, 1, 1, 7};
        const miTag layered = createShader("keloVornLayeredShader", twoLayers(red, blue, 1));
        // Connects blue's colour to a source giving the same value: the result can't change, but
        // reads of the parameter can now be counted.
        connectValue(layered, secondLayer + offsetof(LayeredShaderLayer, color), blue.color);
        SurfaceShaderReturnType result{};
        ASSERT_TRUE(call(layered, &result));
        expectColour(result.color, red.color);
        expectColour(result.transparency, black);
        expectColour(result.glow, red.glowColor);
        EXPECT_EQ(evaluations(layered, secondLayer + offsetof(LayeredShaderLayer, color)), c.secondReads)
            << c.cutOff;
        // The ray weight the layers lowered is back as it was.
        expectColour(rayWeight(), {1, 1, 1, 7});
    }
}

TEST_F(LayeredShaderTest, HalfCoveringLayersCompositeFrontToBack) {
    const miColor half{0.5f, 0.5f, 0.5f, 0.5f};
    const LayeredShaderLayer top{{1, 0, 0, 1}, half, black};
    const LayeredShaderLayer below{{0, 1, 0, 1}, half, black};
    for (miInteger weighted : {0, 1}) {
        TwoLayerBlock b = twoLayers(top, below, 1);
        b.head.weightByLayerOpacity = weighted;
        SurfaceShaderReturnType result{};
        ASSERT_TRUE(call(createShader("keloVornLayeredShader", b), &result));
        // Opacity O = 0.5 per layer; the second sees 1 - 0.5 of itself uncovered.
        const float share = weighted ? 0.5f : 1.0f;
        // Unweighted, red adds its full 1 and green 1 * 0.5, the part the top layer lets through.
        // Weighted, each colour is first scaled by its own opacity of 0.5, giving 0.5 and 0.5 *
        // 0.5 = 0.25.
        expectColour(result.color, {share, 0.5f * share, 0, 1});
        // The product 0.5 * 0.5, whichever way the colours are weighted.
        expectColour(result.transparency, {0.25f, 0.25f, 0.25f, 1});
        EXPECT_FLOAT_EQ(result.matteOpacity.g, 0.5f);
    }
}

TEST_F(LayeredShaderTest, ShadowRaysSeeTheLayersTransparencies) {
    const miColor half{0.5f, 0.5f, 0.5f, 0.5f};
    const LayeredShaderLayer layer{{1, 0, 0, 1}, half, {1, 1, 1, 1}};
    state()->type = miRAY_SHADOW;
    // Matte mode 0: opaque to shadows without evaluating any layer.
    const miTag opaqueToShadows = createShader("keloVornLayeredShader", twoLayers(layer, layer, 0));
    SurfaceShaderReturnType result{};
    // Starts clear, so a black transparency afterwards must have been written by the shader.
    result.transparency = clear;
    ASSERT_TRUE(call(opaqueToShadows, &result));
    expectColour(result.transparency, black);
    EXPECT_EQ(evaluations(opaqueToShadows,
                          offsetof(TwoLayerBlock, layers) + offsetof(LayeredShaderLayer, transparency)),
              0);
    // Another mode: the product of the transparencies, and no colour.
    result = SurfaceShaderReturnType{};
    ASSERT_TRUE(call(createShader("keloVornLayeredShader", twoLayers(layer, layer, 1)), &result));
    expectColour(result.transparency, {0.25f, 0.25f, 0.25f, 1});
    // The layers are red with a white glow, so black here shows that neither was added for a
    // shadow ray.
    expectColour(result.color, black);
    expectColour(result.glow, black);
}

TEST_F(LayeredShaderTest, ALayerCountPastTheBlockStopsAtItsEnd) {
    TwoLayerBlock b =
        twoLayers({{1, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, black}, {{0, 1, 0, 1}, opaque, black}, 1);
    // One count below zero and one far beyond the two layers the block holds. The top layer is
    // half transparent, so it does not end the stack by itself.
    for (miInteger count : {-3, 1 << 30}) {
        b.head.layers.count = count;
        SurfaceShaderReturnType result{};
        ASSERT_TRUE(call(createShader("keloVornLayeredShader", b), &result));
        // Asks only for a finite number, so the test does not fix which colour a bad count gives.
        EXPECT_TRUE(std::isfinite(result.color.r)) << count;
    }
}

using ShadingMapTest = vorn::test::HostTest;

ShadingMapParameters shadingMap(miInteger u, miInteger v) {
    ShadingMapParameters b{};
    b.writeOperation = 1;
    b.writeFactor = 1.0f;
    // Three different channels, so that saturation (2/3) and mean (0.4) give different
    // coordinates.
    b.color = {0.2f, 0.4f, 0.6f, 1};
    b.transparency = {0.25f, 0.25f, 0.25f, 0.25f};
    b.matteOpacityMode = 2;
    b.matteOpacity = 1.0f;
    b.mapFunctionU = u;
    b.mapFunctionV = v;
    return b;
}

// The lookup sees the coordinates the colour gives; they are put back after it.
TEST_F(ShadingMapTest, LooksUpAtTheColoursCoordinatesAndRestoresThem) {
    // Stands for the caller's own coordinates. The values differ from those the colour yields, so
    // a missing restore would show.
    miVector textures[1] = {{0.9f, 0.8f, 0.7f}};
    state()->texList = textures;
    state()->textureCount = 1;
    const miTag map = createShader("keloVornShadingMap", shadingMap(1, 7));
    miVector seen{};
    const miTag lookup =
        connectValue(map, offsetof(ShadingMapParameters, shadingMapColor), miColor{0.3f, 0.3f, 0.3f, 1});
    // Copies the vector while the map colour is being evaluated, the one moment the replaced
    // coordinates are visible; by the time call returns they have been put back.
    evaluationScripts().set(lookup, [&seen](void*, size_t, miState* s) { seen = s->texList[0]; });
    SurfaceShaderReturnType result{};
    ASSERT_TRUE(call(map, &result));
    // (0.6 - 0.2) / 0.6 = 2/3.
    EXPECT_NEAR(seen.x, 2.0f / 3.0f, 1e-5f); // saturation of (0.2, 0.4, 0.6)
    EXPECT_NEAR(seen.y, 0.4f, 1e-6f);        // the mean
    // The third coordinate is cleared for the lookup, not left at the caller's 0.7.
    EXPECT_EQ(seen.z, 0.0f);
    // Compared exactly, since restoring should give back the saved value without any arithmetic.
    EXPECT_EQ(textures[0].x, 0.9f);
    EXPECT_EQ(textures[0].y, 0.8f);
    // The looked-up colour replaces the base colour, which served only to find the coordinates.
    expectColour(result.color, {0.3f, 0.3f, 0.3f, 1});
    // Matte mode 2 scales the surface's opacity by the parameter: (1 - 0.25) * 1.0.
    EXPECT_FLOAT_EQ(result.matteOpacity.r, 0.75f);
}

TEST_F(ShadingMapTest, ShadowRaysAndNoMatteEvaluateNoColour) {
    state()->type = miRAY_SHADOW;
    for (miInteger matteMode : {0, 1}) {
        ShadingMapParameters b = shadingMap(0, 1);
        b.matteOpacityMode = matteMode;
        const miTag map = createShader("keloVornShadingMap", b);
        SurfaceShaderReturnType result{};
        result.color = clear;
        ASSERT_TRUE(call(map, &result));
        expectColour(result.color, black);
        // Mode 0 blocks the shadow ray completely, while mode 1 lets through the 0.25 of the
        // transparency parameter.
        expectColour(result.transparency, matteMode == 0 ? black : b.transparency);
        EXPECT_EQ(evaluations(map, offsetof(ShadingMapParameters, color)), 0);
        EXPECT_EQ(evaluations(map, offsetof(ShadingMapParameters, shadingMapColor)), 0);
    }
}

using SurfaceShaderTest = vorn::test::HostTest;

TEST_F(SurfaceShaderTest, CopiesEverySlot) {
    SurfaceShaderParameters b{};
    b.writeOperation = 1;
    b.writeFactor = 1.0f;
    // Each slot gets its own value, so two slots swapped in the copy would be noticed.
    b.color = {0.1f, 0.2f, 0.3f, 0.0f};
    b.glow = {0.4f, 0, 0, 0};
    b.opacity = {1, 1, 1, 1};
    b.scatter = {0, 0.5f, 0, 0};
    SurfaceShaderReturnType result{};
    ASSERT_TRUE(call(createShader("keloVornSurfaceShader", b), &result));
    expectColour(result.color, b.color);
    expectColour(result.glow, b.glow);
    expectColour(result.scatter, b.scatter);
    expectColour(result.opacity, b.opacity);
}

class AssetBinderTest : public vorn::test::HostTest {
  protected:
    AssetBinderParameters binder(miTag material) {
        AssetBinderParameters b{};
        b.writeOperation = 1;
        b.writeFactor = 1.0f;
        b.material = material;
        b.matteOpacityMode = 2;
        b.matteOpacity = 0.5f;
        b.glowIntensity = 2.0f;
        return b;
    }
};

TEST_F(AssetBinderTest, NothingBoundIsAClearBlackSurface) {
    // No tag at all, and a tag that names a string in place of a shader; both must end as if
    // nothing were bound.
    for (miTag material : {miTag{0}, addString("not a shader")}) {
        SurfaceShaderReturnType result{};
        ASSERT_TRUE(call(createShader("keloVornAssetBinder", binder(material)), &result));
        expectColour(result.color, {0, 0, 0, 1});
        expectColour(result.transparency, clear);
        // The alpha carries the glowIntensity of 2 even though there is no glow colour.
        expectColour(result.glow, {0, 0, 0, 2});
        // Mode 2 gives the plain 0.5 here, although the surface is fully clear.
        expectColour(result.matteOpacity, {0.5f, 0.5f, 0.5f, 0.5f});
    }
}

TEST_F(AssetBinderTest, CallsTheBoundMaterialForTheCallTypeAndRestoresTheStatesMaterial) {
    struct Case {
        miInteger callType;
        miColor colour;
    };
    for (const Case& c :
         {Case{miCT_MATERIAL, {0.2f, 0.4f, 0.6f, 0.75f}}, Case{miCT_SHADOW, {0.5f, 0.5f, 0.5f, 0.5f}}}) {
        // A material of one colour: the simple shading engine.
        const miTag bound =
            createShader("keloVornSimpleShadingEngine", ColorShadingEngineParameters{c.colour, c.colour.a});
        // Start values that neither case expects, so the checks below fail if the bound material
        // is never evaluated.
        miTag seenMaterial = 0;
        miInteger seenCallType = -1;
        const miTag colour = connectValue(bound, offsetof(ColorShadingEngineParameters, color), c.colour);
        // Runs inside the bound material's own evaluation, so it records the state as that
        // material sees it. It writes to the locals above, which must outlive the call.
        evaluationScripts().set(colour, [&](void*, size_t, miState* s) {
            seenMaterial = s->material;
            mi_query(miQ_FUNC_CALLTYPE, s, 0, &seenCallType);
        });
        const miTag asset = createShader("keloVornAssetBinder", binder(bound));
        // Set on the binder alone; the bound material sees it only if the binder passes its own
        // call type on.
        setCallType(asset, c.callType);
        // An arbitrary tag other than the bound one, so that both the switch during the call and
        // the return to 77 can be seen.
        state()->material = 77;
        SurfaceShaderReturnType result{};
        ASSERT_TRUE(call(asset, &result));
        EXPECT_EQ(seenMaterial, bound);
        EXPECT_EQ(seenCallType, c.callType);
        EXPECT_EQ(state()->material, 77U);
        expectColour(result.color, {c.colour.r, c.colour.g, c.colour.b, 1});
        // The material's alpha acts as its opacity: 0.75 leaves a transparency of 0.25, and 0.5
        // leaves 0.5.
        const float clearShare = 1.0f - c.colour.a;
        expectColour(result.transparency, {clearShare, clearShare, clearShare, clearShare});
    }
}

} // namespace
