// The Surface pipeline through keloVornLambert, with scripted light samples
// and one frame-buffer record of every material PassType: the passes of a lit
// sample, which passes the matte-opacity mode lets through, hide, the second
// side of a two-sided surface, the shadow ratio of compositing mode 2, the
// facing ratio, the transparency in the beauty, the normal input, the room the
// renderer gives the result, and the Default specular reflection on a probe
// surface with a specular tail.
#include "kelo/keloVornBaseState.h"
#include "probe/surface_probe_specular.h"
#include "shader_declarations.h"
#include "shading/keloCompositing.h"
#include "surface/keloSurfaceParameters.h"
#include "surface_fixture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vorn::test;

// Each test builds a parameter block, queues the light samples or trace answers the shader will
// ask for, shades once per case and compares both the returned slots and the frame-buffer records.
// The order matters: passes are prepared and samples queued before shade(), since the shader draws
// on them during the call. Loops over cases call startOver() between shades, then prepare and
// queue again. Expected values are computed from the same fixture colours that fill the block, so
// most checks follow a change of those colours, while literal numbers such as 0.2 depend on the
// fixture's geometry.
class SurfaceTest : public SurfaceFixture {};

// One light with N.L 0.8 and no transparency, so each pass can be checked against a single
// product. The passes are expected through opaque(), while the result slots keep the alpha of the
// unmodified product.
TEST_F(SurfaceTest, EveryPassOfALitSample) {
    prepareEveryPass();
    queueSample(addLight(), 0.8f);
    const SurfaceShaderReturnType result = shade(surface(lambertBlock()));

    const miColor L = lightColour;
    const miColor d = scaled(diffuseColour, 0.8f * diffuseWeight);
    const miColor lit = times(opaque(d), L);
    const miColor ambientBase = times(diffuseColour, ambientColour);
    // Black with alpha 1, kept apart from the fixture's black because these comparisons include
    // alpha.
    const miColor openBlack{0, 0, 0, 1};
    struct Case {
        int type;
        miColor expected;
    };
    // The scalar passes carry their value in red: the lambert factor is (0.8 + 1) / 2 = 0.9, and
    // the facing ratio is 1 - 0.8 = 0.2 for the fixture's dot_nd of -0.8. The pairs with and
    // without shadow agree because this light reports no shadow of its own.
    const Case cases[] = {
        {PASS_BEAUTY, plus(lit, opaque(plus(incandescence, ambientBase)))},
        {PASS_AMBIENT_MATERIAL_COLOR, ambientColour},
        {PASS_AMBIENT_WHITE, black}, // no ambient light
        {PASS_AMBIENT, opaque(ambientBase)},
        {PASS_DIFFUSE_MATERIAL_COLOR, opaque(scaled(diffuseColour, diffuseWeight))},
        {PASS_DIFFUSE, lit},
        {PASS_DIFFUSE_NO_SHADOW, lit},
        {PASS_SPECULAR, openBlack},
        {PASS_SPECULAR_NO_SHADOW, openBlack},
        {PASS_INDIRECT, openBlack},
        {PASS_DIRECT_IRRADIANCE, times(grey(0.8f), L)},
        {PASS_DIRECT_IRRADIANCE_NO_SHADOW, times(grey(0.8f), L)},
        // The light is of another library: its colour is already shadowed.
        {PASS_SHADOW, black},
        {PASS_SHADOW_LUMINANCE, black},
        {PASS_IRRADIANCE_SHADOW, black},
        {PASS_IRRADIANCE_SHADOW_LUMINANCE, black},
        {PASS_REFLECTION, openBlack},
        {PASS_REFRACTION, openBlack},
        {PASS_SCATTER, openBlack},
        {PASS_INCANDESCENCE, opaque(incandescence)},
        {PASS_TRANSLUCENCE, black},
        {PASS_REFLECTED_COLOR, openBlack},
        {PASS_LAMBERT_FACTOR, {0.9f, 0, 0, 0}},
        {PASS_TRANSPARENCY_COLOR, openBlack},
        {PASS_GLOW, openBlack},
        {PASS_TRANSLUCENCE_NO_SHADOW, black},
        {PASS_NORMAL, {0, 0, 1, 0}},
        {PASS_FACING_RATIO, {0.2f, 0, 0, 0}},
        {PASS_BEAUTY_NO_SHADOW, plus(lit, opaque(plus(incandescence, ambientBase)))},
    };
    for (const Case& c : cases) {
        expectRgba(pass(c.type), c.expected, "pass " + std::to_string(c.type));
    }

    // Built from d rather than opaque(d), so its alpha is scaled along with the colour. The
    // composed colour takes its alpha from this sum alone; ambient and incandescence add to red,
    // green and blue only.
    const miColor diffuseSum = times(d, L);
    expectRgba(result.color,
               {diffuseSum.r + ambientBase.r + incandescence.r,
                diffuseSum.g + ambientBase.g + incandescence.g,
                diffuseSum.b + ambientBase.b + incandescence.b, diffuseSum.a},
               "colour");
    expectRgba(result.diffuse, diffuseSum, "diffuse slot");
    expectRgba(result.ambient, ambientBase, "ambient slot");
    expectRgb(result.matteOpacity, grey(1.0f), "matte");
}

// Compares the whole set of written passes for each mode, so a pass that appears unexpectedly
// fails the test just as a lost one does.
TEST_F(SurfaceTest, TheMatteOpacityModeAndTranslucenceDecideWhichPassesAreWritten) {
    // The shadow passes stay black too: these lights are of other libraries,
    // whose colour comes already shadowed.
    const std::set<int> neverWritten = {PASS_VOLUME_MODE_4,
                                        PASS_VOLUME,
                                        PASS_VOLUME_MODE_3,
                                        PASS_MATTE_OPACITY,
                                        PASS_OPACITY,
                                        PASS_CUSTOM,
                                        PASS_SHADOW,
                                        PASS_SHADOW_LUMINANCE,
                                        PASS_IRRADIANCE_SHADOW,
                                        PASS_IRRADIANCE_SHADOW_LUMINANCE};
    const std::set<int> translucence = {PASS_TRANSLUCENCE, PASS_TRANSLUCENCE_NO_SHADOW};
    // Built by subtraction from the full range of types: a newly added PassType is expected to be
    // written in modes 1 and 2 until it is listed in neverWritten.
    std::set<int> everyOther;
    for (int type = 0; type < PASS_TYPE_COUNT; ++type) {
        if (neverWritten.count(type) == 0) {
            everyOther.insert(type);
        }
    }
    std::set<int> withoutTranslucence = everyOther;
    for (int type : translucence) {
        withoutTranslucence.erase(type);
    }
    struct Case {
        miInteger matteMode;
        miScalar translucence;
        std::set<int> written;
    };
    // Mode 0 runs with translucence 0.5 and still expects no translucence pass, so there the mode
    // decides. Modes 1 and 2 expect the same passes apart from the two translucence ones, which
    // drop out because the last case sets translucence to 0.
    const Case cases[] = {
        // No matte: the normal and the light passes that carry no material term.
        {0,
         0.5f,
         {PASS_AMBIENT_WHITE, PASS_DIRECT_IRRADIANCE, PASS_DIRECT_IRRADIANCE_NO_SHADOW, PASS_LAMBERT_FACTOR,
          PASS_NORMAL}},
        {1, 0.5f, everyOther},
        {2, 0.0f, withoutTranslucence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("matte-opacity mode " + std::to_string(c.matteMode));
        prepareEveryPass();
        // Two lights are needed: the plain one feeds the diffuse and irradiance passes, the
        // ambient one the white ambient pass, which stays black without it, as the previous test
        // shows.
        queueSample(addLight(), 0.8f);
        queueProbeSample(addLight(), 1.0f, {lightColour, lightColour, 0.0f, 0, 1, 1}); // an ambient light
        LambertParameters block = lambertBlock();
        block.matteOpacityMode = c.matteMode;
        block.translucence = c.translucence;
        block.transparency = {0.25f, 0.25f, 0.25f, 0.25f};
        const SurfaceShaderReturnType result = shade(surface(block));
        EXPECT_EQ(writtenPasses(), c.written);
        // Without matte the surface still samples its lights for the passes listed above, but the
        // result carries the VORN_NO_MATTE mark in place of an opacity.
        if (c.matteMode == 0) {
            expectRgb(result.matteOpacity, grey(VORN_NO_MATTE), "the mark of a surface without matte");
            expectRgba(result.color, black, "the colour is not composed");
        }
        startOver();
    }
}

// Each light's loop ends by writing every record's average over the light's
// samples. An ambient light reaches the white ambient pass, the next light does
// not: adding its zero leaves the first light's share, replacing by it clears
// that pass and the passes written before the lights.
TEST_F(SurfaceTest, EachLightLoopEndsWithTheAveragesOfEveryRecord) {
    const miColor ambientLight{0.3f, 0.2f, 0.1f, 1.0f};
    struct Case {
        miInteger writeOperation;
        miColor ambientWhite;
        miColor normal;
        miColor diffuseMaterial;
    };
    // Operation 1 adds: 0.3 + 0 keeps the ambient light's red at 0.3. Operation 3 replaces: the
    // second light's average of 0 is what remains, also in the normal and material passes, which
    // no light contributes to.
    const Case cases[] = {
        {1, ambientLight, {0, 0, 1, 0}, opaque(scaled(diffuseColour, diffuseWeight))},
        {3, black, black, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("write operation " + std::to_string(c.writeOperation));
        prepareEveryPass();
        // The ambient light must come first. The case for operation 3 depends on the plain light's
        // zero average being written last.
        queueProbeSample(addLight(), 1.0f, {ambientLight, ambientLight, 0.0f, 0, 1, 1});
        queueSample(addLight(), 0.8f);
        LambertParameters block = lambertBlock();
        block.writeOperation = c.writeOperation;
        shade(surface(block));
        expectRgba(pass(PASS_AMBIENT_WHITE), c.ambientWhite, "white ambient");
        expectRgba(pass(PASS_NORMAL), c.normal, "normal");
        expectRgba(pass(PASS_DIFFUSE_MATERIAL_COLOR), c.diffuseMaterial, "diffuse material colour");
        startOver();
    }
}

// Two shaders made from one block differ in the hide flag alone, so any difference between their
// answers comes from that flag.
TEST_F(SurfaceTest, HideLetsShadowRaysThroughAndLeavesOnlyTheLightsInTheBeauty) {
    LambertParameters block = lambertBlock();
    block.transparency = {0.25f, 0.5f, 0.75f, 0.125f};
    const miTag shown = surface(block);
    // The block is changed after the first shader was made from it. The test relies on that shader
    // keeping hide at 0.
    block.hide = 1;
    const miTag hidden = surface(block);

    // For a shadow ray the answer is the transparency: the shown surface gives its own four
    // channels, alpha included, and the hidden one gives full transparency in all four.
    state()->type = miRAY_SHADOW;
    expectRgba(shade(shown).transparency, block.transparency, "shadow ray, shown");
    expectRgba(shade(hidden).transparency, {1, 1, 1, 1}, "shadow ray, hidden");

    state()->type = miRAY_EYE;
    prepareEveryPass();
    queueSample(addLight(), 0.8f);
    // Set directly in the block of the existing shader, so the glow applies to the eye ray below
    // and was not yet there for the shadow rays above.
    parameters<LambertParameters>(hidden).glowIntensity = 0.5f;
    const SurfaceShaderReturnType result = shade(hidden);
    expectRgb(result.color, black, "a hidden surface's colour");
    EXPECT_GT(result.glow.r, 0.0f) << "the glow keeps its terms";
    // The light's share reaches the beauty, through the surface's opacity; the
    // terms after the lights do not.
    const miColor t = block.transparency;
    // The diffuse pass is not dimmed by transparency, but the beauty is: the factors here are
    // 0.75, 0.5 and 0.25 for red, green and blue. Alpha is irrelevant to the RGB comparison below.
    const miColor share = times(pass(PASS_DIFFUSE), {1.0f - t.r, 1.0f - t.g, 1.0f - t.b, 1.0f});
    expectRgb(pass(PASS_BEAUTY), share, "beauty");
    expectRgba(pass(PASS_BEAUTY_NO_SHADOW), pass(PASS_BEAUTY), "beauty without shadows");
    // Guards the two comparisons above, which would also hold if all the passes involved were
    // black.
    EXPECT_GT(pass(PASS_BEAUTY).r, 0.0f);
}

// The light is scripted per side: each queueEndOfSide() closes one side's loop over the samples,
// so the order of the three queue calls decides which side sees the light.
TEST_F(SurfaceTest, TheBackSideSeesALightBehindTheSurfaceThroughTranslucenceOnly) {
    prepareEveryPass();
    const miTag light = addLight();
    // The renderer lights the front only: nothing on the first side; on the
    // second the light faces the negated normal.
    queueEndOfSide(light);
    // The 0.6 is measured against the negated normal of the second side. Seen from the original
    // front it is -0.6, the value used in the translucence and lambert factor expected below.
    queueSample(light, 0.6f);
    queueEndOfSide(light);
    LambertParameters block = lambertBlock();
    block.translucence = 0.5f;
    block.translucenceDepth = 0.1f;
    const miTag lambert = surface(block);
    int primitive = 0;
    state()->primitive = &primitive;
    // Copied before shading, because the second side works on a negated normal and the checks at
    // the end need the original.
    const miVector normal = state()->normal;

    const SurfaceShaderReturnType result = shade(lambert);
    // An empty queue shows that the shader ran both loops to their end and took the one sample, so
    // the black irradiance passes below are not due to a light left unsampled.
    EXPECT_FALSE(tracing().nextLightSample(light)) << "both sides sampled the light";
    for (int type : {PASS_DIRECT_IRRADIANCE, PASS_DIRECT_IRRADIANCE_NO_SHADOW, PASS_IRRADIANCE_SHADOW,
                     PASS_IRRADIANCE_SHADOW_LUMINANCE}) {
        expectRgba(pass(type), black, "no light on the front: pass " + std::to_string(type));
    }
    // dotNL -0.6 with depth 0.1: threshold -1.15, band 1, so 0.55 of the weight.
    const miColor translucent = times(opaque(scaled(diffuseColour, 0.5f * 0.55f)), lightColour);
    expectRgba(pass(PASS_TRANSLUCENCE), translucent, "translucence");
    expectRgba(pass(PASS_DIFFUSE), translucent, "diffuse holds only the translucence");
    expectRgb(result.diffuse, translucent, "diffuse slot");
    expectRgba(pass(PASS_LAMBERT_FACTOR), {0.2f, 0, 0, 0}, "(dotNL + 1) / 2 of the back side");
    // Compared bytewise, which also catches a component left as -0.0: a float comparison would
    // take that as equal to 0.0, and negating the normal once produces it.
    EXPECT_EQ(std::memcmp(&state()->normal, &normal, sizeof normal), 0) << "the normal is put back";
    EXPECT_EQ(std::memcmp(&state()->normalGeom, &normal, sizeof normal), 0) << "the geometric normal too";
    EXPECT_EQ(baseStateField<LightData>(offsetof(VornBaseState, lightData)).flipped, 0);
}

// The probe lights answer with the ray weight, so a weight that was scaled while the lights were
// sampled shows up in the irradiance pass, even though it is put back before shade() returns.
TEST_F(SurfaceTest, CompositingModeTwoComposesTheShadowRatioWithTheRayWeightUntouched) {
    struct Case {
        miUint mode;
        miScalar rayWeightSeen; // the probe light's colour: the ray weight while it is sampled
        miScalar matte;
    };
    // Light one: luminance 1, half shadowed, in front; light two: luminance
    // 0.5, fully shadowed, behind (it counts as light, not as shadow).
    const Case cases[] = {
        {2, 1.0f, 0.5f / 1.5f},
        {0, diffuseColour.r, 1.0f}, // the ray weight carries the colour; the matte is matteOpacity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("compositing mode " + std::to_string(c.mode));
        prepareEveryPass();
        baseStateField<miUint>(offsetof(VornBaseState, compositingMode)) = c.mode;
        const miTag front = addLight();
        const miTag behind = addLight();
        // The first colour stays zero because the light answers with the ray weight. The second is
        // the colour whose luminance enters the ratio, followed by the shadow fraction.
        queueProbeSample(front, 0.5f, {{}, {1, 1, 1, 1}, 0.5f, 1, 1, 0});
        queueProbeSample(behind, -0.2f, {{}, {0.5f, 0.5f, 0.5f, 1}, 1.0f, 1, 1, 0});
        const SurfaceShaderReturnType result = shade(surface(lambertBlock()));
        expectRgb(result.matteOpacity, grey(c.matte), "matte");
        // The light behind adds nothing here, so the pass is 0.5 times one weight: 0.5 in mode 2,
        // and 0.5 x diffuseColour.r in mode 0.
        EXPECT_NEAR(pass(PASS_DIRECT_IRRADIANCE).r, 0.5f * c.rayWeightSeen, 1e-6f) << "N.L x the front light";
        EXPECT_EQ(baseStateField<miColor>(offsetof(VornBaseState, rayWeight)).r, 1.0f) << "put back";
        if (c.mode == 2) {
            expectRgba(result.color, black, "mode 2 composes only the matte");
        }
        startOver();
    }
}

// Guards against extra evaluations of a connected input, which can be an expensive shader network.
TEST_F(SurfaceTest, TheDiffuseWeightIsReadForEveryLightSampleInFrontOnly) {
    // Besides the samples, the early passes and the indirect light read it once each.
    const std::pair<std::vector<miScalar>, int> cases[] = {
        {{0.5f}, 3}, {{-0.5f}, 2}, {{0.5f, 0.0f, -0.5f}, 4}};
    for (const auto& [samples, reads] : cases) {
        const miTag light = addLight();
        for (miScalar dotNL : samples) {
            queueSample(light, dotNL);
        }
        const miTag lambert = surface(lambertBlock());
        // The input is connected to a value equal to the block's own weight, so that its
        // evaluations can be counted without changing the shading.
        connectValue(lambert, offsetof(LambertParameters, diffuse), diffuseWeight);
        shade(lambert);
        EXPECT_EQ(evaluations(lambert, offsetof(LambertParameters, diffuse)), reads)
            << samples.size() << " samples";
        startOver();
    }
}

// A light is queued so that the black slots come from the unknown mode and not from the lack of
// anything to compose.
TEST_F(SurfaceTest, AnUnknownCompositingModeComposesNothing) {
    baseStateField<miUint>(offsetof(VornBaseState, compositingMode)) = 9;
    queueSample(addLight(), 0.8f);
    const SurfaceShaderReturnType result = shade(surface(lambertBlock()));
    expectRgba(result.color, black, "colour");
    expectRgba(result.diffuse, black, "diffuse slot");
    expectRgba(result.incandescence, black, "incandescence slot");
}

TEST_F(SurfaceTest, WhilePassWritingIsSuspendedNoRecordIsTouched) {
    prepareEveryPass();
    // The records form one array indexed from 0 to PASS_TYPE_COUNT - 1. The flag is set on the
    // first record alone and must stop writing to all of them.
    auto* records = static_cast<FrameBufferRecord*>(shaderState("keloFBInfo"));
    records[0].flags |= FB_WRITING_SUSPENDED;
    const miTag light = addLight();
    queueSample(light, 0.8f);
    LambertParameters block = lambertBlock();
    // Gives the translucence passes a term as well, so they too would be written if the suspension
    // were ignored.
    block.translucence = 0.5f;
    shade(surface(block));
    EXPECT_TRUE(writtenPasses().empty());
    for (int k = 0; k < PASS_TYPE_COUNT; ++k) {
        // Looks at the working fields as well as the output: a leftover light sum or light-loop
        // flag could leak into a later shade once writing resumes.
        expectRgba(records[k].lightSampleSum, black, "light sum of record " + std::to_string(k));
        EXPECT_EQ(records[k].flags & (FB_IN_LIGHT_LOOP | FB_LIGHT_CONTRIBUTES), 0u) << k;
    }
}

TEST_F(SurfaceTest, TheFacingRatioIsOneForTheBackAndOnePlusDotNDForTheFront) {
    // A negative dot_nd means the front is seen: 1 - 0.6 = 0.4, and 1 - 1 = 0 when seen head-on.
    // The positive 0.3 is the back and gives 1, not 1.3.
    const std::pair<miScalar, miScalar> cases[] = {{-0.6f, 0.4f}, {-1.0f, 0.0f}, {0.3f, 1.0f}};
    for (const auto& [dotND, expected] : cases) {
        prepareEveryPass();
        state()->dot_nd = dotND;
        shade(surface(lambertBlock()));
        EXPECT_NEAR(pass(PASS_FACING_RATIO).r, expected, 1e-6f) << "dot_nd " << dotND;
        startOver();
    }
}

// The beauty passes take the ambient term dimmed by the transparency, as the
// composed colour does; the incandescence reaches both undimmed.
TEST_F(SurfaceTest, TheBeautyDimsTheAmbientTermLikeTheColourButNotTheIncandescence) {
    prepareEveryPass();
    LambertParameters block = lambertBlock();
    // No light is queued, so the ambient and incandescence terms are all there is. A transparency
    // of 0.5 leaves half of the ambient term.
    block.transparency = {0.5f, 0.5f, 0.5f, 0.5f};
    const SurfaceShaderReturnType result = shade(surface(block));
    const miColor ambientBase = times(diffuseColour, ambientColour);
    const miColor composed = plus(incandescence, scaled(ambientBase, 0.5f));
    expectRgba(pass(PASS_BEAUTY), opaque(composed), "beauty");
    expectRgba(pass(PASS_BEAUTY_NO_SHADOW), opaque(composed), "beauty without shadows");
    expectRgb(result.color, composed, "the composed colour");
}

// Shades the same block twice, first with the normal input as a plain value and then with it
// connected, to show that the connection decides whether it is used.
TEST_F(SurfaceTest, AConnectedNormalInputBelowTheSurfaceIsPushedBackAbove) {
    prepareEveryPass();
    LambertParameters block = lambertBlock();
    block.normalInput = {1.0f, 0.0f, 0.0f}; // ignored unless connected
    const miTag unconnected = surface(block);
    shade(unconnected);
    expectRgb(pass(PASS_NORMAL), {0, 0, 1, 0}, "an unconnected input");

    startOver();
    prepareEveryPass();
    const miTag connected = surface(block);
    // A unit vector whose dot product with the geometric normal (0, 0, 1) is -0.8, so it points
    // below the surface.
    connectValue(connected, offsetof(LambertParameters, normalInput), miVector{0.0f, 0.6f, -0.8f});
    shade(connected);
    // Pushed along the geometric normal by 0.0015 + 0.8, then normalised.
    const miScalar z = 0.0015f;
    const miScalar length = std::sqrt(0.36f + z * z);
    expectRgb(pass(PASS_NORMAL), {0.0f, 0.6f / length, z / length, 0}, "a connected input");
    EXPECT_EQ(state()->normal.z, 1.0f) << "the state's normal is put back";
    EXPECT_EQ(state()->dot_nd, -0.8f);
}

TEST_F(SurfaceTest, WithoutTheBaseStateNothingIsShaded) {
    const miTag lambert = surface(lambertBlock());
    // Storing a null pointer of size 0 under the key takes the base state away. It comes after the
    // shader is made, so only the shading call meets the missing state.
    mi_shaderstate_set(state(), "vornbase", nullptr, 0, miSS_LIFETIME_THREAD);
    SurfaceShaderReturnType result;
    // A fill pattern makes any write to the result visible, including a write of zeros, which a
    // cleared record would hide.
    std::memset(&result, 0x5A, sizeof result);
    const SurfaceShaderReturnType before = result;
    EXPECT_FALSE(call(lambert, &result));
    EXPECT_EQ(std::memcmp(&result, &before, sizeof result), 0);
    // Compares the whole list of warnings, so a repeated message would fail as well.
    EXPECT_EQ(messages(Channel::warning), std::vector<std::string>{"KeloShaderSDK(): Internal state error."});
}

// The shader is made with createShader() and its result size cut to one colour before the call, so
// the rest of the record lies outside the room it was given.
TEST_F(SurfaceTest, AResultRoomSmallerThanTheRecordGetsOnlyWhatFits) {
    const miTag lambert = createShader("keloVornLambert", lambertBlock());
    setResultSize(lambert, sizeof(miColor));
    SurfaceShaderReturnType result;
    std::memset(&result, 0x5A, sizeof result);
    SurfaceShaderReturnType untouched = result;
    ASSERT_TRUE(call(lambert, &result));
    expectRgb(result.color, plus(incandescence, times(diffuseColour, ambientColour)), "the colour");
    // Starts at glow and spans all but one colour, so it relies on color being the first member
    // and glow following it directly. Inserting a member between them would make the comparison
    // run past the end of the record.
    EXPECT_EQ(std::memcmp(&result.glow, &untouched.glow, sizeof result - sizeof(miColor)), 0);
}

TEST_F(SurfaceTest, TheSpecularReflectionNeedsASpecularColourAndReflectivity) {
    struct Case {
        miColor specular;
        miScalar reflectivity;
        bool traced;
    };
    // The colour of 9e-6 in each channel is not zero but still too dark to be traced. Zero and
    // negative reflectivity stop the reflection in the same way.
    const Case cases[] = {
        {{0.5f, 0.25f, 1.0f, 1.0f}, 0.5f, true},
        {{9e-6f, 9e-6f, 9e-6f, 1.0f}, 0.5f, false},
        {{0.5f, 0.25f, 1.0f, 1.0f}, 0.0f, false},
        {{0.5f, 0.25f, 1.0f, 1.0f}, -1.0f, false},
    };
    const miColor reflected{0.4f, 0.2f, 0.8f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE("reflectivity " + std::to_string(c.reflectivity));
        options().trace = miTRUE;
        ProbeSpecularParameters block{};
        const LambertParameters head = lambertBlock();
        // Works only while the probe's block begins with the same members as LambertParameters.
        // The copy comes first, so the assignments below are not overwritten by the head.
        std::memcpy(static_cast<void*>(&block), &head, sizeof head);
        block.reflectionLimit = 2;
        block.specularColor = c.specular;
        block.reflectivity = c.reflectivity;
        block.reflectionRays = 1;
        TraceAnswer mirror;
        mirror.color = reflected;
        mirror.instance = addInstance(addItem<miObject>(miDB_OBJECT));
        tracing().queueTrace(mirror);
        const SurfaceShaderReturnType result = shade(surface(block, "probeSpecularSurface"));
        // A queued answer that is still pending shows that no ray was traced, which a black
        // reflection alone would not prove.
        EXPECT_EQ(tracing().pendingTraces(), c.traced ? 0u : 1u);
        // For the traced case: 0.5 x 0.4 x 0.5 = 0.1 in red, 0.25 x 0.2 x 0.5 = 0.025 in green and
        // 1 x 0.8 x 0.5 = 0.4 in blue.
        const miColor expected = c.traced ? scaled(times(c.specular, reflected), c.reflectivity) : black;
        expectRgb(result.reflection, expected, "reflection slot");
        if (!c.traced) {
            EXPECT_EQ(result.reflection.a, 0.0f);
        }
        startOver();
    }
}

} // namespace
