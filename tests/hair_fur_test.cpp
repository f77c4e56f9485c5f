// The hair and fur materials through scripted light samples: their light
// loops, weights, lighting levels, light blocks and depth budgets.
#include "shaders/keloFur.h"
#include "shaders/keloHair.h"
#include "surface_fixture.h"

#include <cmath>

namespace vorn::test {
namespace {

// Each test builds a parameter block, turns it into a shader with surface(), scripts the light
// samples that shader will receive, and compares the shaded result with values worked out by hand.
// The fixture supplies a fixed hair frame and a texture list, which the cases change through its
// arrays or the state. Scripted samples, answers and options must be in place before shade() or
// call() runs. Tests that shade several times call startOver() first in each round, then rebuild
// shader and lights. Pass contents are read only after prepareEveryPass().
constexpr miColor hairColour{0.6f, 0.4f, 0.2f, 1.0f};
constexpr miColor white{1.0f, 1.0f, 1.0f, 1.0f};

// The frame is chosen for easy arithmetic: the hair runs along x, the normal is +z and the view
// ray goes down -z. A light direction's x component is therefore its cosine with the hair, and its
// negated z component is its cosine with the view ray.
class StrandFixture : public SurfaceFixture {
  protected:
    void SetUp() override {
        SurfaceFixture::SetUp();
        // Slot 0 serves two purposes: the hair tests expect it as the hair's colour, while the fur
        // jitter tests store the texture coordinates in it that the noise is read at.
        textures_[0] = {hairColour.r, hairColour.g, hairColour.b};
        textures_[1] = {0.25f, 0.5f, 0.75f};
        derivatives_[0] = {1.0f, 0.0f, 0.0f};
        state()->texList = textures_;
        state()->textureCount = 2;
        state()->derivs = derivatives_;
        state()->derivCount = 1;
        state()->normal = {0.0f, 0.0f, 1.0f};
        state()->normalGeom = {0.0f, 0.0f, 1.0f};
        state()->dir = {0.0f, 0.0f, -1.0f};
    }

    // A sample of the probe light, which sets the light data; `count` is the
    // renderer's sample count so far.
    void queueLit(miTag light, const miVector& direction, miScalar dotNL, miInteger count = 1,
                  miBoolean ambient = 0, miScalar shadowFraction = 0.0f) {
        LightSample sample;
        sample.direction = direction;
        sample.dotNL = dotNL;
        sample.count = count;
        sample.shader =
            createShader("probeLight", ProbeLightParameters{white, white, shadowFraction, 0, 1, ambient});
        tracing().queueLightSample(light, sample);
    }
    // Ends one side's samples, leaving the renderer's count at `count`.
    void queueSideEnd(miTag light, miInteger count) {
        // The direction and dotNL stay at their defaults, since this entry only closes a side. The
        // count still matters because the material divides by what the renderer reports.
        LightSample sample;
        sample.count = count;
        sample.shader = createShader("probeLight", ProbeLightParameters{{}, {}, 0.0f, 0, 0, 0});
        tracing().queueLightSample(light, sample);
    }

    // The state holds pointers to these arrays, so a test can overwrite an element after SetUp and
    // the shader sees it without the pointer being set again.
    miVector textures_[2]{};
    miVector derivatives_[1]{};
};

// ---- Hair.
HairShaderParameters hairBlock(miScalar backlightWeight = 1.0f, miScalar opacity = 1.0f) {
    // Value initialisation leaves specularColor at zero, so a test that doesn't set it sees
    // diffuse and indirect light without a highlight.
    HairShaderParameters block{};
    block.writeOperation = 1;
    block.writeFactor = 1.0f;
    block.specularPower = 8.0f;
    block.backlightWeight = backlightWeight;
    block.opacity = opacity;
    return block;
}

using HairTest = StrandFixture;

TEST_F(HairTest, AShadowRayTransmitsOneMinusTheOpacityAndLeavesTheRest) {
    const miTag hair = surface(hairBlock(1.0f, 0.25f), "keloVornHairShader");
    state()->type = miRAY_SHADOW;
    SurfaceShaderReturnType result{};
    // The result is filled beforehand with distinct values, so that a write to the colour or to
    // the transparency's alpha would show. Only the transparency's rgb may change, to 1 - 0.25 =
    // 0.75.
    result.color = {0.1f, 0.2f, 0.3f, 0.4f};
    result.transparency.a = 0.5f;
    ASSERT_TRUE(call(hair, &result));
    expectRgba(result.transparency, {0.75f, 0.75f, 0.75f, 0.5f}, "transparency");
    expectRgba(result.color, {0.1f, 0.2f, 0.3f, 0.4f}, "colour");
}

// With backlightWeight b the diffuse weight is isAmbient + 1 - (L.D + 1)(1 - b)/2.
TEST_F(HairTest, TheBacklightWeightKeepsTheDiffuseOfLightsBehindTheHair) {
    struct Case {
        miScalar backlightWeight;
        miVector direction;
        miBoolean ambient;
        miScalar weight;
    };
    const miVector behindHair{0.0f, 0.0f, -1.0f}; // L = D
    const miVector behindEye{0.0f, 0.0f, 1.0f};   // L = -D
    // With L = D the dot product is 1: b = 0 gives 1 - 2 * 1 / 2 = 0, and b = 1 gives 1 - 2 * 0 /
    // 2 = 1. With L = -D the product is 0 whatever b is, so the weight is 1. An ambient light adds
    // 1, hence the 2 in the last case.
    for (const Case& c : {Case{0.0f, behindHair, 0, 0.0f}, Case{0.0f, behindEye, 0, 1.0f},
                          Case{1.0f, behindHair, 0, 1.0f}, Case{1.0f, behindHair, 1, 2.0f}}) {
        startOver();
        const miTag hair = surface(hairBlock(c.backlightWeight), "keloVornHairShader");
        queueLit(addLight(), c.direction, 1.0f, 1, c.ambient);
        const SurfaceShaderReturnType result = shade(hair);
        expectRgb(result.color, scaled(hairColour, c.weight), "weight " + std::to_string(c.weight));
    }
}

TEST_F(HairTest, EveryLightIsSampledOnBothSidesAndCountsTwice) {
    const miTag hair = surface(hairBlock(), "keloVornHairShader");
    const miTag light = addLight();
    queueLit(light, {0.0f, 0.0f, 1.0f}, 1.0f);
    // Without this entry the second sample would belong to the first side's loop. Each side is
    // averaged over its own count of 1 and the two are then added, giving twice the hair colour,
    // (1.2, 0.8, 0.4), with no clamp at 1.
    queueSideEnd(light, 1);
    queueLit(light, {0.0f, 0.0f, 1.0f}, 1.0f);
    const SurfaceShaderReturnType result = shade(hair);
    expectRgb(result.color, scaled(hairColour, 2.0f), "both sides");
}

TEST_F(HairTest, SpecularPowersBelowThreeShadeAsThree) {
    const auto highlight = [&](miScalar power) {
        HairShaderParameters block = hairBlock();
        block.specularPower = power;
        block.specularColor = white;
        startOver();
        // This comes after startOver() so that the missing list is what the shader sees when it
        // shades.
        state()->texList = nullptr; // black hair: the highlight alone
        const miTag hair = surface(block, "keloVornHairShader");
        queueLit(addLight(), miVector{0.6f, 0.0f, 0.8f}, 1.0f);
        return shade(hair).color.r;
    };
    const miScalar three = highlight(3.0f);
    // Guards the equality below, which two black results would also meet. The last check likewise
    // shows that the power does matter once it is above the floor of 3.
    EXPECT_GT(three, 0.0f);
    EXPECT_FLOAT_EQ(highlight(1.0f), three);
    EXPECT_NE(highlight(12.0f), three);
}

TEST_F(HairTest, WithoutLightsTheColourIsTheIndirectLightAndOnlyItsPassesAreWritten) {
    prepareEveryPass();
    serviceAnswers().averageRadiance = {0.5f, 0.5f, 0.5f, 1.0f};
    const miTag hair = surface(hairBlock(1.0f, 0.5f), "keloVornHairShader");
    const SurfaceShaderReturnType result = shade(hair);
    // Radiance 0.5 times opacity 0.5 scales the hair colour by 0.25, to (0.15, 0.1, 0.05), and the
    // alpha is the opacity itself.
    expectRgba(result.color,
               {0.5f * 0.5f * hairColour.r, 0.5f * 0.5f * hairColour.g, 0.5f * 0.5f * hairColour.b, 0.5f},
               "colour");
    EXPECT_EQ(writtenPasses(), (std::set<int>{PASS_BEAUTY, PASS_DIFFUSE_MATERIAL_COLOR, PASS_INDIRECT,
                                              PASS_BEAUTY_NO_SHADOW}));
    ASSERT_EQ(serviceAnswers().radianceCalls().size(), 1u);
    EXPECT_EQ(serviceAnswers().radianceCalls()[0].face, 'f');
}

TEST_F(HairTest, IrradiancePassesTakeNegativeDotNLAndTheLambertFactorAveragesItsSamples) {
    prepareEveryPass();
    const miTag hair = surface(hairBlock(), "keloVornHairShader");
    const miTag light = addLight();
    // The last argument is the running sample count, not a weight: the sums are divided by the
    // final 3. Were the negative dotNL clamped to zero, the irradiance would be 1/3 instead of 0.
    queueLit(light, {0.0f, 0.0f, 1.0f}, 1.0f, 1);
    queueLit(light, {0.0f, 0.0f, 1.0f}, 0.0f, 2);
    queueLit(light, {0.0f, 0.0f, 1.0f}, -1.0f, 3);
    shade(hair);
    EXPECT_NEAR(pass(PASS_LAMBERT_FACTOR).r, 0.5f, 1e-6f);
    EXPECT_NEAR(pass(PASS_DIRECT_IRRADIANCE).r, 0.0f, 1e-6f); // (1 + 0 - 1) / 3
    startOver();
    prepareEveryPass();
    const miTag again = surface(hairBlock(), "keloVornHairShader");
    // A single negative sample shows the sign surviving into the pass, which the cancelling
    // samples above can't show.
    queueLit(addLight(), {0.0f, 0.0f, 1.0f}, -0.5f);
    shade(again);
    for (int type : {PASS_DIRECT_IRRADIANCE, PASS_DIRECT_IRRADIANCE_NO_SHADOW}) {
        EXPECT_LT(pass(type).r, 0.0f) << "pass " << type;
    }
}

// ---- Fur.
FurParameters furBlock(miInteger level) {
    // The texture indices stay at zero, which keeps the block's own colours: tests using this
    // block expect its ambient colour although slot 0 of the list is filled. Both diffuse ends are
    // equal, so the diffuse doesn't depend on the position along the hair.
    FurParameters block{};
    block.writeOperation = 1;
    block.writeFactor = 1.0f;
    block.ambientColorStart = {0.1f, 0.1f, 0.1f, 1.0f};
    block.ambientColorEnd = {0.3f, 0.3f, 0.3f, 1.0f};
    block.diffuseColorStart = {0.5f, 0.4f, 0.3f, 1.0f};
    block.diffuseColorEnd = {0.5f, 0.4f, 0.3f, 1.0f};
    block.specularColor = white;
    block.specularPower = 4.0f;
    block.opacityStart = 1.0f;
    block.opacityEnd = 0.5f;
    block.lightingLevel = level;
    return block;
}

using FurTest = StrandFixture;

// A light across the hair (T = x, L = z): sine 1, no highlight for D = -z.
constexpr miVector acrossTheHair{0.0f, 0.0f, 1.0f};

TEST_F(FurTest, LightingLevelZeroIsTheAmbientColourThroughTheOpacity) {
    prepareEveryPass();
    // Halfway along the hair the ambient is 0.2 and the opacity 0.75, giving 0.15 per channel. The
    // queued light must add nothing at this level.
    state()->bary[1] = 0.5f;
    const miTag fur = surface(furBlock(0), "keloVornFur");
    queueLit(addLight(), acrossTheHair, 1.0f);
    const SurfaceShaderReturnType result = shade(fur);
    expectRgba(result.color, {0.75f * 0.2f, 0.75f * 0.2f, 0.75f * 0.2f, 0.75f}, "colour");
    expectRgb(result.transparency, grey(0.25f), "transparency");
    EXPECT_EQ(writtenPasses(),
              (std::set<int>{PASS_BEAUTY, PASS_AMBIENT_MATERIAL_COLOR, PASS_AMBIENT,
                             PASS_DIFFUSE_MATERIAL_COLOR, PASS_INDIRECT, PASS_BEAUTY_NO_SHADOW}));
}

TEST_F(FurTest, LevelThreeIsAHighlightLayerWhoseAlphaIsItsLuminance) {
    prepareEveryPass();
    const miTag fur = surface(furBlock(3), "keloVornFur");
    // L = D + T mixed: the cone term c = sl sv + cl cv is 0.8 at the sample below.
    queueLit(addLight(), {0.6f, 0.0f, 0.8f}, 1.0f);
    const SurfaceShaderReturnType result = shade(fur);
    // L has cosine 0.6 and sine 0.8 to the tangent, D has cosine 0 and sine 1, so the cone term is
    // 0.8 * 1 + 0.6 * 0 = 0.8. To the power 4 that is 0.4096, and the alpha is about the same,
    // taken from the highlight and not from the fur's opacity.
    const miScalar c = std::pow(0.8f, 4.0f);
    expectRgba(result.color, {c, c, c, 3.0f * c * 0.3333f}, "colour");
    expectRgb(result.matteOpacity, grey(3.0f * c * 0.3333f), "matte");
    EXPECT_EQ(writtenPasses().count(PASS_AMBIENT), 0u);
}

TEST_F(FurTest, ALightAlongTheTangentGivesNoDiffuse) {
    const miTag fur = surface(furBlock(1), "keloVornFur");
    // dotNL is passed as 1 although L lies in the surface, so a diffuse term taken from dotNL
    // instead of the sine to the tangent would show up here.
    queueLit(addLight(), {1.0f, 0.0f, 0.0f}, 1.0f);
    expectRgb(shade(fur).color, grey(0.1f), "ambient only");
}

TEST_F(FurTest, TheLightBlockDimsTheLightTowardsTheRoot) {
    struct Case {
        const char* what;
        miScalar t;
        miScalar amount;
        miScalar lightWeight;
        bool shortBlock;
        miScalar kept; // of the light's diffuse
    };
    // The dimming starts at 0.5, so t = 0.25 lies in the blocked part and keeps 1 - amount of the
    // light. A light weight of 0.005 is expected to give no light at all, even at the tip. A block
    // too short for its fields is ignored and leaves the light whole.
    for (const Case& c : {Case{"below the start, amount 1", 0.25f, 1.0f, 1.0f, false, 0.0f},
                          Case{"at the tip", 1.0f, 1.0f, 1.0f, false, 1.0f},
                          Case{"below the start, amount 0.5", 0.25f, 0.5f, 1.0f, false, 0.5f},
                          Case{"light weight 0.005", 1.0f, 1.0f, 0.005f, false, 0.0f},
                          Case{"a block without its words", 0.25f, 1.0f, 1.0f, true, 1.0f}}) {
        startOver();
        FurParameters block = furBlock(1);
        // Opacity 1 along the whole hair and a black ambient leave the light's diffuse as the only
        // term, so the colour measures the kept share directly.
        block.opacityEnd = 1.0f;
        block.ambientColorStart = block.ambientColorEnd = {0.0f, 0.0f, 0.0f, 1.0f};
        const miTag fur = surface(block, "keloVornFur");
        state()->bary[1] = c.t;
        const miTag light = addLight();
        const FurLightShadowData data{0x566f726e, 1, 0.5f, c.amount, 2.0f, 1.0f, c.lightWeight};
        // The tag from addLight() names an instance, so the user data has to be attached to the
        // light that the instance points to.
        miLight& lightItem = item<miLight>(item<miInstance>(light).item);
        lightItem.userData = c.shortBlock ? addUserData(&data, 8) : addUserData(data);
        queueLit(light, acrossTheHair, 1.0f);
        expectRgb(shade(fur).color, scaled(block.diffuseColorStart, c.kept), c.what);
        // Each pin the shader takes on the user data must be released, also when it rejects the
        // block as too short.
        EXPECT_EQ(pins(lightItem.userData), 0);
    }
}

TEST_F(FurTest, ShadowRaysSeeTheFurOpaqueOnceTheBudgetIsSpent) {
    struct Case {
        miInteger depth;
        bool shadowParent;
        miScalar transparency;
    };
    // A depth of 0 is spent at once, and a depth of 1 is spent when the parent is already a shadow
    // ray. Only the eye parent leaves budget, and the tip then transmits 1 - 0.5 = 0.5.
    for (const Case& c : {Case{0, false, 0.0f}, Case{1, true, 0.0f}, Case{1, false, 0.5f}}) {
        startOver();
        options().refractionDepth = options().traceDepth = c.depth;
        const miTag fur = surface(furBlock(1), "keloVornFur");
        miState parent = *state();
        parent.type = c.shadowParent ? miRAY_SHADOW : miRAY_EYE;
        state()->parent = &parent;
        state()->type = miRAY_SHADOW;
        state()->bary[1] = 1.0f;
        SurfaceShaderReturnType result{};
        ASSERT_TRUE(call(fur, &result));
        EXPECT_NEAR(result.transparency.r, c.transparency, 1e-6f) << "depth " << c.depth;
        // parent lives on the stack of this round, so the state must not keep pointing to it.
        state()->parent = nullptr;
    }
}

TEST_F(FurTest, TransparencyRaysBeyondTheBudgetSeeTheFurOpaque) {
    options().refractionDepth = options().traceDepth = 0;
    state()->type = miRAY_TRANSPARENT;
    const SurfaceShaderReturnType result = shade(surface(furBlock(0), "keloVornFur"));
    expectRgba(result.transparency, black, "transparency");
    expectRgba(result.matteOpacity, white, "matte");
}

TEST_F(FurTest, JitterStaysInTheUnitRangeAndVanishesAtLatticePoints) {
    FurParameters block = furBlock(0);
    block.opacityEnd = 1.0f;
    // An amount this large would push the 0.1 ambient far outside the unit range unless the result
    // is clamped. The coordinates 0.37 and 0.61 avoid lattice points, where the noise would be
    // zero.
    block.ambientColorStartJitter = block.ambientColorEndJitter = 100.0f;
    block.ambientColorStartJitterScale = block.ambientColorEndJitterScale = 1.0f;
    textures_[0] = {0.37f, 0.61f, 0.0f};
    const miColor jittered = shade(surface(block, "keloVornFur")).color;
    for (miScalar channel : {jittered.r, jittered.g, jittered.b}) {
        EXPECT_GE(channel, 0.0f);
        EXPECT_LE(channel, 1.0f);
    }
    EXPECT_NE(jittered.r, 0.1f);
    // The opacity's jitter reads the noise at (scale u, scale v, 0): whole numbers are lattice points.
    for (const miVector uv : {miVector{2.0f, 3.0f, 0.0f}, miVector{2.5f, 3.3f, 0.0f}}) {
        startOver();
        FurParameters opaque = furBlock(0);
        opaque.opacityEnd = 1.0f;
        opaque.opacityStartJitter = 0.5f;
        // A scale of 1 makes the texture coordinates the noise position: (2, 3) is a lattice point
        // and leaves the opacity at exactly 1, while (2.5, 3.3) must alter it.
        opaque.opacityStartJitterScale = 1.0f;
        textures_[0] = uv;
        const miScalar alpha = shade(surface(opaque, "keloVornFur")).color.a;
        if (uv.x == 2.0f) {
            EXPECT_FLOAT_EQ(alpha, 1.0f);
        } else {
            EXPECT_NE(alpha, 1.0f);
        }
    }
}

TEST_F(FurTest, ATextureIndexOutsideTheListKeepsTheSetsOwnValue) {
    // The list has two entries: 1 is its last valid index, 7 lies past the end and -3 before the
    // start. Start and end share the index, so the position along the hair doesn't affect the
    // colour.
    for (const miInteger index : {1, 7, -3}) {
        startOver();
        FurParameters block = furBlock(0);
        block.opacityEnd = 1.0f;
        block.ambientColorStartIndex = block.ambientColorEndIndex = index;
        const miColor c = shade(surface(block, "keloVornFur")).color;
        expectRgb(c, index == 1 ? miColor{0.25f, 0.5f, 0.75f, 1.0f} : grey(0.1f),
                  "index " + std::to_string(index));
    }
}

} // namespace
} // namespace vorn::test
