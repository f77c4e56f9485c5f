// The image plane through the host with scripted rays and texture answers:
// the rays it is hidden from continue unchanged with their levels put back,
// the hidden plane, the opaque and see-through branches with the base state's
// accumulators, the rasterizer's opacity, the image-plane bit, and a state
// without texture vectors.
#include "colour_expectations.h"
#include "host_test.h"
#include "kelo/keloVornBaseState.h"
#include "shaders/keloImagePlane.h"

namespace {

using vorn::test::expectColourNear;
using vorn::test::TraceAnswer;

constexpr miColor texel{0.8f, 0.4f, 0.2f, 1.0f};
// VORN_BIT_IMAGEPLANE of VornBaseState::flags.
constexpr miUint imagePlaneBit = 2;

class ImagePlaneTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        state()->texList = textures_;
        state()->textureCount = 1;
        serviceAnswers().textureFound = miTRUE;
        serviceAnswers().textureColor = texel;
    }

    static ImagePlaneParameters plane(miInteger displayMode = 1, miScalar alphaGain = 1.0f) {
        ImagePlaneParameters p{};
        p.writeOperation = 1;
        p.writeFactor = 1.0f;
        p.displayMode = displayMode;
        p.colorGain = {1, 1, 1, 1};
        p.alphaGain = alphaGain;
        p.visibleInReflections = 1;
        p.visibleInRefractions = 1;
        return p;
    }

    VornBaseState& base() { return *reinterpret_cast<VornBaseState*>(baseState()); }

    // Queues what the next traced ray returns, and records the levels its child sees.
    void queueBehind(const miColor& colour) {
        TraceAnswer answer;
        answer.standIn = [this, colour](miColor* result, miState* child) {
            childLevels_ = {child->reflectionLevel, child->refractionLevel};
            *result = colour;
            return miTRUE;
        };
        tracing().queueTrace(answer);
    }

    struct Levels {
        miInteger reflection = -100;
        miInteger refraction = -100;
    };
    Levels childLevels_;

  private:
    miVector textures_[1] = {{0.25f, 0.75f, 0.0f}};
};

// A ray the plane is hidden from returns exactly what the continued ray
// returns, at the depth it came with, and leaves its levels as they were.
TEST_F(ImagePlaneTest, HiddenRaysContinueAtTheirOwnDepth) {
    const miColor behind{0.3f, 0.6f, 0.9f, 0.7f};
    for (const miInteger rayType : {miRAY_REFLECT, miRAY_REFRACT}) {
        ImagePlaneParameters p = plane();
        p.visibleInReflections = 0;
        p.visibleInRefractions = 0;
        const miTag shader = createShader("keloVornImagePlane", p);
        state()->type = rayType;
        state()->reflectionLevel = 2;
        state()->refractionLevel = 3;
        state()->volume = 41;
        queueBehind(behind);
        miColor result{};
        EXPECT_TRUE(call(shader, &result));
        expectColourNear(result, behind, 0.0f + 1e-9f);
        EXPECT_EQ(state()->reflectionLevel, 2);
        EXPECT_EQ(state()->refractionLevel, 3);
        // The child is traced one level up from the lowered level: the same depth.
        EXPECT_EQ(childLevels_.reflection, 2) << rayType;
        EXPECT_EQ(childLevels_.refraction, 3) << rayType;
        if (rayType == miRAY_REFRACT) {
            EXPECT_EQ(state()->refractionVolume, 41u);
        }
    }
}

TEST_F(ImagePlaneTest, AHiddenPlaneShowsWhatIsBehindOrIsClearToTheRasterizer) {
    const miTag shader = createShader("keloVornImagePlane", plane(0));
    const miColor behind{0.1f, 0.2f, 0.3f, 1.0f};
    queueBehind(behind);
    miColor result{};
    EXPECT_TRUE(call(shader, &result));
    expectColourNear(result, behind);
    // Traced from the lowered level, the ray behind an eye ray's plane runs at
    // the eye ray's depth.
    EXPECT_EQ(childLevels_.refraction, 0);
    EXPECT_EQ(state()->refractionLevel, 0);

    options().scanline = 'r';
    state()->scanline = 1;
    result = {1, 1, 1, 1};
    EXPECT_TRUE(call(shader, &result));
    expectColourNear(result, {0, 0, 0, 0});
    miColor opacity{1, 1, 1, 1};
    ASSERT_TRUE(mi_opacity_get(state(), &opacity));
    expectColourNear(opacity, {0, 0, 0, 0});
    EXPECT_EQ(tracing().pendingTraces(), 0u);
}

// Alpha above 1 - 1e-5 is opaque; at it the plane is see-through: the
// premultiplied colour over what lies behind, the matte raised by the alpha
// and the transparency scaled by what is left.
TEST_F(ImagePlaneTest, OpaqueAndSeeThroughAlphas) {
    struct Case {
        miScalar alpha;
        bool traces;
    };
    for (const Case& c : {Case{1.0f, false}, Case{1.0f - 0.00001f, true}, Case{0.5f, true}}) {
        serviceAnswers().textureColor = {texel.r, texel.g, texel.b, c.alpha};
        base().matte = {0.5f, 0.5f, 0.5f, 0.5f};
        base().transparency = {1, 1, 1, 1};
        base().glowSum = {1, 1, 1, 3};
        queueBehind({0, 0, 0, 0});
        miColor result{};
        ASSERT_TRUE(call(createShader("keloVornImagePlane", plane()), &result));
        EXPECT_EQ(tracing().pendingTraces(), c.traces ? 0u : 1u) << c.alpha;
        if (!c.traces) {
            expectColourNear(result, texel);
            expectColourNear(base().matte, {1, 1, 1, 1});
            expectColourNear(base().transparency, {0, 0, 0, 0});
        } else {
            const miScalar a = c.alpha;
            expectColourNear(result, {a * texel.r, a * texel.g, a * texel.b, a});
            const miScalar m = 0.5f + 0.5f * a;
            expectColourNear(base().matte, {m, m, m, 0.5f});
            expectColourNear(base().transparency, {1 - a, 1 - a, 1 - a, 1});
        }
        expectColourNear(base().glowSum, {0, 0, 0, 0});
        while (tracing().nextTrace()) {
        }
    }
}

TEST_F(ImagePlaneTest, TheRasterizerTakesTheOpacityInsteadOfARayBehind) {
    options().scanline = 'r';
    state()->scanline = 1;
    serviceAnswers().textureColor = {texel.r, texel.g, texel.b, 0.25f};
    miColor result{};
    ASSERT_TRUE(call(createShader("keloVornImagePlane", plane()), &result));
    miColor opacity{};
    ASSERT_TRUE(mi_opacity_get(state(), &opacity));
    expectColourNear(opacity, {0.25f, 0.25f, 0.25f, 0.25f});
    expectColourNear(result, {0.25f * texel.r, 0.25f * texel.g, 0.25f * texel.b, 0.25f});
}

TEST_F(ImagePlaneTest, TheImagePlaneBitIsSetWhileTheInputsAreReadAndKeptWhenItWasSet) {
    for (const miUint before : {0u, imagePlaneBit}) {
        base().flags = before;
        ImagePlaneParameters p = plane();
        p.useColor = 1;
        const miTag shader = createShader("keloVornImagePlane", p);
        bool setWhileRead = false;
        const miTag colour =
            connectValue(shader, offsetof(ImagePlaneParameters, color), miColor{0.2f, 0.3f, 0.4f, 0.0f});
        evaluationScripts().set(
            colour, [&](void*, size_t, miState*) { setWhileRead = (base().flags & imagePlaneBit) != 0; });
        miColor result{};
        ASSERT_TRUE(call(shader, &result));
        EXPECT_TRUE(setWhileRead);
        EXPECT_EQ(base().flags & imagePlaneBit, before);
        expectColourNear(result, {0.2f, 0.3f, 0.4f, 1.0f});
    }
}

// Without a texture vector there is nothing to look up: the result stays as it was.
TEST_F(ImagePlaneTest, AStateWithoutTextureVectorsLooksNothingUp) {
    state()->texList = nullptr;
    state()->textureCount = 0;
    miColor result{0.5f, 0.5f, 0.5f, 0.5f};
    ASSERT_TRUE(call(createShader("keloVornImagePlane", plane()), &result));
    expectColourNear(result, {0.5f, 0.5f, 0.5f, 0.5f});
}

} // namespace
