// The shadow shaders on an occluder's shadow state: the fast shadow that
// blocks, the transparency shadow with its angle attenuation, segment-mode
// translucence and continuation, the zero-length call, and how both scale the
// shadow passes' transmissions.
#include "kelo/keloConstants.h"
#include "light_records_fixture.h"
#include "shaders/keloShadowParameters.h"

#include <string>
#include <vector>

namespace {

using vorn::test::Channel;
using vorn::test::expectRgb;
using vorn::test::expectRgba;

// Two different tags, so that refractionVolume shows after a call whether the shader left it alone
// (66) or copied volume into it (55).
constexpr miTag volumeShader = 55;
constexpr miTag refractionVolume = 66;
// The three colour channels differ, so a mixed-up channel shows, and none is zero, because the
// angle test divides by them to get the transmission back.
constexpr miColor light{0.8f, 0.6f, 0.4f, 1.0f};
constexpr miColor unoccluded{1.0f, 1.0f, 1.0f, 1.0f};
constexpr miScalar tolerance = 1e-6f;

// With both defaults left at zero, neither the angle nor the segment length changes the
// transparency.
ShadowParameters shadowParameters(const miColor& transparency, miScalar angleAttenuation = 0.0f,
                                  miScalar translucenceDepth = 0.0f) {
    return {transparency, angleAttenuation, translucenceDepth};
}

// The shaders run on occluder_, a private copy of the host's state, and write to the shared light
// records. A test with several cases therefore calls startCase() before each one, and makes its
// own changes only afterwards.
class ShadowShaderTest : public vorn::test::LightRecordsTest {
  protected:
    // The base fixture has to be set up first, since startCase() reads its options, records and
    // state. The instance is made once here and startCase() puts it back for every case.
    void SetUp() override {
        LightRecordsTest::SetUp();
        occluderInstance_ = addInstance(addItem<miObject>(miDB_OBJECT));
        startCase();
    }

    // A shadow ray from a light meeting the occluder head-on, with every
    // shadowed record lit by the light and fully transmitting so far.
    void startCase() {
        // Any value set by segmentMode() in an earlier case is overwritten here, so segmentMode()
        // has to be called after startCase().
        options().shadow = 'l';
        // The shaders scale these transmissions in place. Without the reset to 1, one case's
        // shadow would carry over into the next.
        for (size_t k : {diffuseRecord, shadowRecord}) {
            record(k).flags |= FB_LIGHT_CONTRIBUTES;
            record(k).shadowTransmission = unoccluded;
        }
        // Copying the whole state drops whatever the previous case or the shader changed in the
        // occluder, and keeps later changes out of state().
        occluder_ = *state();
        occluder_.type = miRAY_SHADOW;
        occluder_.instance = occluderInstance_;
        occluder_.dir = {0.0f, 0.0f, -1.0f};
        occluder_.normal = {0.0f, 0.0f, 1.0f};
        // Agrees with dir . normal for the vectors above. A test that replaces the normal leaves
        // this value stale unless it sets dot_nd too.
        occluder_.dot_nd = -1.0f;
        occluder_.dist = 1.0;
        occluder_.volume = volumeShader;
        occluder_.refractionVolume = refractionVolume;
    }

    miState* occluder() { return &occluder_; }
    miTag occluderInstance() const { return occluderInstance_; }
    void segmentMode() { options().shadow = 's'; }

    // Runs the shader on the occluder, with a fourth argument when `argument` is set.
    bool runShadow(miTag shader, miColor& result, void* argument = nullptr) {
        return host().lifeCycle().callWithArgument(shader, &result, occluder(), argument, miCT_SHADOW) !=
               miFALSE;
    }
    // Creates a new shader on each call. Tests that connect a parameter or count evaluations
    // create the shader themselves, because they need its tag.
    bool runShadow(const ShadowParameters& block, miColor& result, void* argument = nullptr) {
        return runShadow(createShader("keloVornShadow", block), result, argument);
    }

  private:
    miTag occluderInstance_ = 0;
    miState occluder_{};
};

// The returned colour is black in every case. The return value tells something else: whether a
// shadow record still transmits. With mask "5" the diffuse record stays at 1 and the call returns
// true, although its colour is black.
TEST_F(ShadowShaderTest, TheFastShadowBlocksTheLightAndTheShadowPassesItReaches) {
    struct Case {
        const char* what;
        const char* occluderMask; // null: none
        bool lightPasses;         // some shadow record keeps its transmission
    };
    const Case cases[] = {
        {"no mask", nullptr, false},
        {"a mask without the diffuse pass", "5", true},
        {"a mask with both", "7", false},
    };
    const miTag fast = createShader("keloVornFastShadow", nullptr, 0);
    for (const Case& c : cases) {
        startCase();
        if (c.occluderMask != nullptr) {
            // Has to follow startCase(), which puts back the instance without a mask.
            occluder()->instance = instanceWithMask(addItem<miObject>(miDB_OBJECT), c.occluderMask);
        }
        // Starts from a visible colour, so that the black expected below can only have been
        // written by the shader.
        miColor result = light;
        EXPECT_EQ(runShadow(fast, result), c.lightPasses) << c.what;
        expectRgba(result, {0, 0, 0, 0}, c.what);
        expectRgba(record(diffuseRecord).shadowTransmission, c.lightPasses ? unoccluded : miColor{0, 0, 0, 0},
                   c.what);
        expectRgba(record(shadowRecord).shadowTransmission, {0, 0, 0, 0}, c.what);
    }
    // With no pass output there are no records that could keep a transmission, so the call returns
    // false, yet the colour is still blacked out.
    setQueryAnswer(miQ_PASS_OUTPUT, miInteger{0});
    miColor result = light;
    EXPECT_FALSE(runShadow(fast, result)) << "without records";
    expectRgba(result, {0, 0, 0, 0}, "blocked all the same");
}

// The factor is f = 1 - (1 - |cos|) x attenuation, held at 0 or above, and it multiplies the
// transparency. For cos 0.6 and attenuation 0.5, f is 0.8, and red becomes 0.8 x 0.8 = 0.64. The
// sign of the normal does not matter.
TEST_F(ShadowShaderTest, TheTransparencyIsWeakenedTowardsGrazingAngles) {
    struct Case {
        miColor transparency;
        miScalar angleAttenuation;
        miVector normal; // against the ray (0, 0, -1)
        miColor expected;
        bool lightPasses;
    };
    const miColor white{1, 1, 1, 1};
    const miColor tint{0.5f, 0.25f, 1.0f, 1.0f};
    const Case cases[] = {
        {white, 0.0f, {0.0f, 0.0f, 1.0f}, light, true},
        {white, 0.0f, {1.0f, 0.0f, 0.0f}, light, true},
        {tint, 0.0f, {0.0f, 0.0f, 1.0f}, {0.4f, 0.15f, 0.4f, 1.0f}, true},
        {tint, 1.0f, {0.0f, 0.0f, -1.0f}, {0.4f, 0.15f, 0.4f, 1.0f}, true},   // normal incidence
        {white, 1.0f, {1.0f, 0.0f, 0.0f}, {0, 0, 0, 0}, false},               // grazing: black
        {white, 0.5f, {0.0f, 0.8f, 0.6f}, {0.64f, 0.48f, 0.32f, 1.0f}, true}, // f = 1 - 0.4 x 0.5
        {white, 2.0f, {0.0f, 0.968245837f, 0.25f}, {0, 0, 0, 0}, false},      // f = -0.5, clamped
    };
    for (const Case& c : cases) {
        startCase();
        // dot_nd is still -1 from startCase(). The shader has to work it out again from this
        // normal, which is why -normal.z is expected below.
        occluder()->normal = c.normal;
        miColor result = light;
        EXPECT_EQ(runShadow(shadowParameters(c.transparency, c.angleAttenuation), result), c.lightPasses);
        expectRgba(result, c.expected, "transmitted light", 1e-6f);
        EXPECT_NEAR(occluder()->dot_nd, -c.normal.z, tolerance) << "normal . direction";
        // The records started at 1, so they now hold the bare factor, which is the result divided
        // by the incoming light: for the tint, 0.4 / 0.8 = 0.5 in red.
        const miColor T{c.expected.r / light.r, c.expected.g / light.g, c.expected.b / light.b, 1};
        expectRgb(record(diffuseRecord).shadowTransmission, T, "diffuse transmission", 1e-6f);
        EXPECT_EQ(occluder()->refractionVolume, refractionVolume) << "no segments outside segment mode";
    }
}

// With t = length / depth below 1, a transparency T becomes T x t + (1 - t), so a very short
// segment hardly darkens. For T = 1.5, length 1 and depth 2 this is 0.75 + 0.5 = 1.25, which is
// clamped to 1.
TEST_F(ShadowShaderTest, SegmentModeRaisesShortSegmentsTowardsWhite) {
    struct Case {
        miScalar transparency; // red, green and blue
        miScalar dotNd;        // as the renderer set it
        miScalar depth;
        double length;
        miScalar expected;
    };
    const Case cases[] = {
        {0.2f, -1.0f, 2.0f, 0.5, 0.8f}, // t = 0.25: 0.2 x 0.25 + 0.75
        {0.2f, -1.0f, 2.0f, 3.0, 0.2f}, // t at least 1
        {0.2f, -1.0f, 0.0f, 0.5, 0.2f}, // no depth, no division
        {0.2f, 0.5f, 2.0f, 0.5, 0.2f},  // leaving the surface: plain transmission
        {1.5f, -1.0f, 2.0f, 1.0, 1.0f}, // raised above 1: clamped
        {1.5f, -1.0f, 2.0f, 3.0, 1.0f}, // clamped also at full length
    };
    for (const Case& c : cases) {
        startCase();
        segmentMode();
        // An input in this mode: a negative value means the ray enters the surface and the depth
        // applies, a positive one that it leaves.
        occluder()->dot_nd = c.dotNd;
        occluder()->dist = c.length;
        occluder()->normal = {1.0f, 0.0f, 0.0f}; // ignored in segment mode
        const miScalar t = c.transparency;
        // White light makes the result equal to the transmission itself.
        miColor result{1.0f, 1.0f, 1.0f, 1.0f};
        EXPECT_TRUE(runShadow(shadowParameters({t, t, t, 1.0f}, 0.0f, c.depth), result));
        expectRgb(result, {c.expected, c.expected, c.expected, 1}, "segment transmission", 1e-6f);
        EXPECT_EQ(occluder()->dot_nd, c.dotNd) << "kept in segment mode";
        EXPECT_EQ(occluder()->refractionVolume, volumeShader) << "continued beyond the surface";
    }
}

// Continuing means that volume is copied to refractionVolume. It takes segment mode, a null fourth
// argument and a transparency that is not black; each of the other three cases breaks one of these
// conditions.
TEST_F(ShadowShaderTest, OnlyATransmittingSurfaceWithoutAFourthArgumentContinuesTheSegments) {
    struct Case {
        const char* what;
        bool segments;
        bool argument;
        miScalar transparency;
        miTag refractionVolumeAfter;
    };
    const Case cases[] = {
        {"segment mode", true, false, 0.5f, volumeShader},
        {"a fourth argument", true, true, 0.5f, refractionVolume},
        {"opaque: black before any continuation", true, false, 0.0f, refractionVolume},
        {"plain mode", false, false, 0.5f, refractionVolume},
    };
    for (const Case& c : cases) {
        startCase();
        if (c.segments) {
            segmentMode();
        }
        int argument = 0;
        miColor result = light;
        // The return value is left unchecked here; the case is about refractionVolume.
        runShadow(shadowParameters({c.transparency, c.transparency, c.transparency, 1}), result,
                  c.argument ? &argument : nullptr);
        EXPECT_EQ(occluder()->refractionVolume, c.refractionVolumeAfter) << c.what;
        if (c.transparency == 0.0f) {
            expectRgba(result, {0, 0, 0, 0}, c.what);
        }
    }
}

// At distance zero the return value says whether red, green or blue of the incoming light is above
// zero. Alpha does not count: black with alpha 1 gives false, and a blue of 1e-5 with alpha 0
// gives true. In segment mode refractionVolume is also cleared to 0.
TEST_F(ShadowShaderTest, AZeroLengthCallOnlyReportsTheIncomingLight) {
    struct Case {
        bool segments;
        miColor incoming;
        bool lightPasses;
        miTag refractionVolumeAfter;
    };
    const Case cases[] = {
        {false, {0.0f, 0.0f, 0.0f, 1.0f}, false, refractionVolume},
        {false, {0.0f, 0.0f, 1e-5f, 0.0f}, true, refractionVolume},
        {true, {0.5f, 0.0f, 0.0f, 1.0f}, true, 0},
    };
    // An opaque block would turn the light black if the shader applied it, so an unchanged colour
    // shows that it did not.
    const ShadowParameters block = shadowParameters({0.0f, 0.0f, 0.0f, 0.0f});
    const miTag shader = createShader("keloVornShadow", block);
    // Connected only so that evaluations can be counted. The shader is shared by all cases, and
    // the count of 0 at the end covers them together.
    connectValue(shader, offsetof(ShadowParameters, transparency), miColor{});
    for (const Case& c : cases) {
        startCase();
        if (c.segments) {
            segmentMode();
        }
        occluder()->dist = 0.0;
        miColor result = c.incoming;
        EXPECT_EQ(runShadow(shader, result), c.lightPasses);
        expectRgba(result, c.incoming, "unchanged");
        EXPECT_EQ(occluder()->refractionVolume, c.refractionVolumeAfter);
        expectRgba(record(diffuseRecord).shadowTransmission, unoccluded, "records untouched");
        EXPECT_EQ(occluder()->dot_nd, -1.0f);
    }
    EXPECT_EQ(evaluations(shader, offsetof(ShadowParameters, transparency)), 0);
}

TEST_F(ShadowShaderTest, ConnectedTexturesSeeAPointFootprintThatIsRestoredAfterwards) {
    // The two footprints differ from each other and from the point footprint, so a missing or
    // swapped restore is noticed.
    base().textureFootprint = {0.25f, 0.5f, 0.0f};
    base().pixelFootprint = {2.0f, 3.0f, 0.0f};
    const miTag shader = createShader("keloVornShadow", shadowParameters({1, 1, 1, 1}));
    const miTag value =
        connectValue(shader, offsetof(ShadowParameters, transparency), miColor{0.5f, 0.5f, 0.5f, 1.0f});
    std::vector<miVector> seen;
    // Runs while the shader evaluates its transparency, the only moment at which the temporary
    // footprints can be seen. One evaluation adds two entries, hence the size of 2 below.
    evaluationScripts().set(value, [&](void*, size_t, miState*) {
        seen.push_back(base().textureFootprint);
        seen.push_back(base().pixelFootprint);
    });
    miColor result = light;
    EXPECT_TRUE(runShadow(shader, result));
    ASSERT_EQ(seen.size(), 2u);
    for (const miVector& footprint : seen) {
        expectRgb({footprint.x, footprint.y, footprint.z, 0}, {1e-8f, 1e-8f, 0.0f, 0}, "a point footprint",
                  0.0f);
    }
    // Half of the light comes through, so the connected 0.5 was used and not the block's own
    // white.
    expectRgb(result, {0.4f, 0.3f, 0.2f, 1}, "the connected transparency");
    EXPECT_EQ(evaluations(shader, offsetof(ShadowParameters, transparency)), 1);
    expectRgb({base().textureFootprint.x, base().textureFootprint.y, base().textureFootprint.z, 0},
              {0.25f, 0.5f, 0.0f, 0}, "texture footprint");
    expectRgb({base().pixelFootprint.x, base().pixelFootprint.y, base().pixelFootprint.z, 0},
              {2.0f, 3.0f, 0.0f, 0}, "pixel footprint");
}

TEST_F(ShadowShaderTest, WithoutTheBaseStateTheShadowWarnsAndChangesNothing) {
    // Takes the base state away before the call. The shader then returns false but leaves the
    // light as it was, unlike a blocked ray, whose colour turns black.
    renderContext()->shaderState.set("vornbase", nullptr, 0, 0);
    miColor result = light;
    EXPECT_FALSE(runShadow(shadowParameters({0.5f, 0.5f, 0.5f, 1}), result));
    expectRgba(result, light, "unchanged");
    expectRgba(record(diffuseRecord).shadowTransmission, unoccluded, "records untouched");
    // Compares the whole list, so a second warning would fail the test as well.
    EXPECT_EQ(messages(Channel::warning), std::vector<std::string>{"vorn_shadow(): Internal state error."});
}

} // namespace
