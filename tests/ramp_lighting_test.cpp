// The ramp shader's lighting terms and pass records as functions: the
// forward-scatter weight, the terminator fade of the shadow, the colour inputs,
// the highlight on eye and other rays, the shadow colour; each record lit with
// its own view of the light, the highlight share kept in the next level until
// written, and a shadow record finished as unshadowed minus shadowed beauty.
#include "foundation/keloVectorMath.h"
#include "shaders/keloRampPassRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using kelo::RampColorModel;
using kelo::RampLightGeometry;
using kelo::RampLightVariant;

constexpr miColor white{1.0f, 1.0f, 1.0f, 1.0f};

// A two-entry colour ramp without interpolation: `low` below 0.5, `high` from it.
Ramp stepRamp(const miColor& low, const miColor& high) {
    // Value-initialising leaves the interpolation codes at zero, which holds the lower entry's
    // colour across the interval: a lookup at 0.4 gives `low` and one at 0.6 gives `high`.
    Ramp ramp{};
    ramp.isColor = 1;
    ramp.count = 2;
    ramp.position[0] = 0.0f;
    ramp.position[1] = 0.5f;
    ramp.color[0] = low;
    ramp.color[1] = high;
    return ramp;
}

// The two greys lie far apart, so a result shows which side of 0.5 was looked up: it carries a
// factor of 0.2 or of 1.
const Ramp greyToWhite = stepRamp({0.2f, 0.2f, 0.2f, 1.0f}, white);

// A state looking down -z on a surface facing it.
miState viewState(miOptions& options, miUint rayType = miRAY_EYE) {
    // The state keeps the address of the caller's options, which must therefore outlive it. The
    // level stays 0, so the record tests below find a record's own level at its first block and
    // the next level right after it.
    miState state{};
    options.traceDepth = 2;
    state.options = &options;
    state.dir = {0.0f, 0.0f, -1.0f};
    state.normal = {0.0f, 0.0f, 1.0f};
    // The dot product of the direction and normal above, worked out by hand; change the three
    // together.
    state.dot_nd = -1.0f;
    state.type = rayType;
    return state;
}

TEST(RampLighting, ForwardScatterWeightsLightsBehindTheSurfaceAsTheEyeSeesIt) {
    miOptions options{};
    miState state = viewState(options);
    struct Case {
        miScalar forwardScatter;
        miVector light;
        miScalar expected; // over dotNL x diffuse
    };
    // The unshaped weight is 0.5 x 0.8 = 0.4, so a scatter of 0.5 gives 0.6 for the light behind
    // and 0.2 for the one towards the eye. The last row expects about 0.00004, which is within the
    // tolerance of zero.
    const Case cases[] = {
        {0.0f, {0, 0, 1}, 1.0f},
        {0.00005f, {0, 0, -1}, 1.0f},                // below 0.0001: unshaped
        {0.5f, {0, 0, -1}, 1.5f},                    // behind: (0.5 + 0.25) / 0.5
        {0.5f, {0, 0, 1}, 0.5f},                     // towards the eye: 0.25 / 0.5
        {2.0f, {0, 0, 1}, 0.0001f / 0.9999f * 1.0f}, // held at 0.9999
    };
    for (const Case& c : cases) {
        // Starts at a value the call must overwrite, so that the zero checked below proves the
        // translucent part is written even when there is no translucence.
        miScalar t = -1.0f;
        // The cosine is passed apart from the light vector and stays at 0.5, so a light behind the
        // surface changes the forward-scatter shaping alone and not the Lambert weight.
        const miScalar d = kelo::rampDiffuseWeight(&state, 0.5f, c.light, 0.8f, 0.0f, 0.0f, 0.0f,
                                                   c.forwardScatter, nullptr, t);
        EXPECT_NEAR(d, 0.5f * 0.8f * c.expected, 1e-4f) << c.forwardScatter;
        EXPECT_EQ(t, 0.0f);
    }
    miScalar t = 0.0f;
    // With a cosine of -0.5 the front side gives nothing, so the returned weight has to equal the
    // translucent part. The focus of 5 lies outside its range on purpose.
    const miScalar behind =
        kelo::rampDiffuseWeight(&state, -0.5f, {0, 0, -1}, 0.8f, 0.6f, 5.0f, 0.1f, 0.0f, nullptr, t);
    EXPECT_GT(t, 0.0f) << "a light behind reaches the surface through translucence";
    EXPECT_TRUE(std::isfinite(t)) << "a focus above 1 is held";
    EXPECT_EQ(behind, t);
}

TEST(RampLighting, ShadowsFadeInAboveTheTerminatorAndComeBackAsGrey) {
    const RampColorModel model{&greyToWhite, kelo::RAMP_INPUT_LIGHT_ANGLE, 0.0f, true};
    const miColor U{1.0f, 0.5f, 0.0f, 1.0f};
    // Luminance of U: 0.3 x 1 + 0.59 x 0.5, with no blue.
    const miScalar lum = 0.3f + 0.295f;
    struct Case {
        miScalar dotNL;
        miScalar translucence;
        miScalar share; // of the shadow fraction
    };
    // Without translucence the shadow fades in between cosines of 0.05 and 0.15, with half of it
    // at 0.1. With a translucence of 0.2 there is no fade, and the full shadow counts even at
    // 0.01.
    const Case cases[] = {{0.05f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.5f},  {0.15f, 0.0f, 1.0f},
                          {0.6f, 0.0f, 1.0f},  {0.05f, 0.2f, 1.0f}, {0.01f, 0.2f, 1.0f}};
    for (const Case& c : cases) {
        RampColorModel m = model;
        m.translucence = c.translucence;
        miColor acc{};
        kelo::rampLightColor(acc, {0, 0, 0, 1}, U, RampLightVariant::Shadowed, 0.8f, {c.dotNL, 0.5f, 1.0f},
                             m);
        // The shadow fraction is 0.8, so at a cosine of 0.1 k is 0.4 and both checks expect 0.595
        // x 0.4 = 0.238. Red equals alpha because each of these angles reads the white end of the
        // ramp.
        const miScalar k = 0.8f * c.share;
        EXPECT_NEAR(acc.a, lum * k, 1e-5f) << c.dotNL;
        // A black shadowed light: only the grey of the shadowed share is left, through the ramp's top.
        EXPECT_NEAR(acc.r, lum * k, 1e-5f) << c.dotNL;
    }
}

TEST(RampLighting, EachColourInputFillsTheAccumulatorItsWay) {
    const miColor U{0.6f, 0.3f, 0.3f, 1.0f};
    // The cosine of -1 and the facing ratio of 0.9 fall on opposite sides of the ramp's step, so
    // the ramp factor tells which of them was used. The last value, 2, scales each result.
    const RampLightGeometry behindLight{-1.0f, 0.9f, 2.0f};
    miColor acc{};
    kelo::rampLightColor(acc, U, U, RampLightVariant::Unshadowed, 0.0f, behindLight,
                         {&greyToWhite, kelo::RAMP_INPUT_LIGHT_ANGLE, 0.0f, false});
    EXPECT_NEAR(acc.r, 0.2f * 2.0f * 0.6f, 1e-6f) << "dotNL -1 reads the ramp at 0";
    // Cleared before each call, so that every expectation sees the contribution of one input
    // alone.
    acc = {};
    kelo::rampLightColor(acc, U, U, RampLightVariant::Unshadowed, 0.0f, behindLight,
                         {&greyToWhite, kelo::RAMP_INPUT_FACING_RATIO, 0.0f, false});
    EXPECT_NEAR(acc.g, 1.0f * 2.0f * 0.3f, 1e-6f) << "the facing ratio 0.9 reads the top";
    acc = {};
    kelo::rampLightColor(acc, U, U, RampLightVariant::Unshadowed, 0.0f, behindLight,
                         {&greyToWhite, kelo::RAMP_INPUT_NORMALIZED_BRIGHTNESS, 0.0f, false});
    // The channel sum of U, 1.2, is spread by each channel over the largest one: red takes 1 and
    // green 0.5, both then doubled by the geometry's weight.
    EXPECT_NEAR(acc.r, 1.2f * 2.0f, 1e-6f);
    EXPECT_NEAR(acc.g, 1.2f, 1e-6f);
    acc = {};
    kelo::rampLightColor(acc, U, U, RampLightVariant::Unshadowed, 0.0f, behindLight,
                         {&greyToWhite, kelo::RAMP_INPUT_BRIGHTNESS, 0.0f, true});
    EXPECT_NEAR(acc.r, 3.0f * (0.18f + 0.177f + 0.033f) * 2.0f, 1e-5f) << "brightness ignores the hue";

    miColor brightness{0.9f, 0.0f, 0.0f, 0.4f};
    // Brightness is gathered as three times the luminance, so the conversion divides by 3 before
    // it reads the ramp: 0.9 becomes 0.3, on the low side of the step.
    kelo::rampConvertBrightness(brightness, kelo::RAMP_INPUT_BRIGHTNESS, &greyToWhite);
    EXPECT_EQ(brightness.r, 0.2f) << "0.9 / 3 lies below the step";
    EXPECT_EQ(brightness.a, 0.4f) << "the shadow amount survives the lookup";
}

TEST(RampLighting, TheEyeRayFactorScalesOnlyEyeRaysAndGrazingViewsGetNoHighlight) {
    miOptions options{};
    const miVector L = kelo::normalised({0.3f, 0.0f, 1.0f});
    // The eye-ray factor, last, is 0: the highlight vanishes for the eye ray and keeps its full
    // strength for the reflected one, which serves as the reference for the doubled case.
    const kelo::RampHighlight highlight{0.7f, 0.3f, 0.9f, 0.0f};
    const miState eye = viewState(options, miRAY_EYE);
    const miState reflected = viewState(options, miRAY_REFLECT);
    const miScalar onReflection = kelo::rampSpecular(L.z, 1.0f, L, highlight, eye.normal, &reflected);
    EXPECT_GT(onReflection, 0.1f);
    EXPECT_EQ(kelo::rampSpecular(L.z, 1.0f, L, highlight, eye.normal, &eye), 0.0f);
    kelo::RampHighlight doubled = highlight;
    doubled.eyeRayFactor = 2.0f;
    EXPECT_FLOAT_EQ(kelo::rampSpecular(L.z, 1.0f, L, doubled, eye.normal, &eye), 2.0f * onReflection);
    // A facing ratio of exactly 0 counts as grazing too, so the limit itself is tested beside a
    // view from behind.
    for (miScalar f : {0.0f, -0.3f}) {
        EXPECT_EQ(kelo::rampSpecular(L.z, f, L, highlight, eye.normal, &reflected), 0.0f) << f;
    }
    // At an eccentricity of 1 the result need only be finite; its value is left open.
    kelo::RampHighlight round = highlight;
    round.eccentricity = 1.0f;
    EXPECT_TRUE(std::isfinite(kelo::rampSpecular(L.z, 1.0f, L, round, eye.normal, &reflected)));
}

TEST(RampLighting, TheShadowColourReplacesOrBlendsAboveTheThreshold) {
    const miColor shadowColor{0.0f, 0.0f, 1.0f, 1.0f};
    struct Case {
        miInteger mode;
        miScalar amount;
        miScalar red; // of a red colour afterwards
    };
    // Mode 0 leaves the colour alone, mode 2 replaces it and mode 1 blends by the amount: at 0.5,
    // red falls to 0.5 and blue rises to 0.5. Amounts of 0.2 and 0 lie below the threshold of 0.25
    // and change no colour.
    const Case cases[] = {{0, 0.5f, 1.0f}, {2, 0.5f, 0.0f}, {1, 0.5f, 0.5f},
                          {1, 1.0f, 0.0f}, {1, 0.2f, 1.0f}, {2, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        miColor value{1.0f, 0.0f, 0.0f, c.amount};
        kelo::rampApplyShadowColor(value, {c.mode, shadowColor, 0.25f});
        EXPECT_FLOAT_EQ(value.r, c.red) << c.mode << " " << c.amount;
        EXPECT_FLOAT_EQ(value.b, 1.0f - c.red) << c.mode << " " << c.amount;
        // Modes 1 and 2 use up the shadow amount in alpha even when it was below the threshold and
        // the colour stayed as it was; mode 0 keeps it.
        EXPECT_EQ(value.a, c.mode == 0 ? c.amount : 0.0f);
    }
}

// Records of the given pass types, one each, with their own level blocks.
struct Records {
    // Each record gets four consecutive level blocks, so record k owns levels[4k] to levels[4k +
    // 3]. The records point into the levels vector, so it must not be resized, and a copy of this
    // struct would still point into the original.
    explicit Records(const std::vector<PassType>& types) : records(types.size()), levels(types.size() * 4) {
        for (size_t k = 0; k < types.size(); ++k) {
            // One record, found at index k. Naming a type twice would overwrite its entry and
            // leave the earlier record unreachable through the table.
            table.types[types[k]] = {1, static_cast<miInteger>(k)};
            records[k].flags = FB_LIGHT_CONTRIBUTES | FB_INCLUDE_SHADOWS;
            records[k].levels = &levels[k * 4];
            // Full transmission means a shadow fraction of 0, so no shadow grey enters a test that
            // does not ask for it.
            records[k].shadowTransmission = white;
        }
    }
    // The view borrows the table and records, so this object must outlive it.
    kelo::RampRecords view(miState* state) {
        return {state, records.data(), &table, static_cast<miUint>(records.size())};
    }
    PassTypeTable table{};
    std::vector<FrameBufferRecord> records;
    std::vector<FrameBufferLevel> levels;
};

TEST(RampPassRecords, EachRecordIsLitWithItsOwnViewOfTheLight) {
    miOptions options{};
    miState state = viewState(options);
    Records set({PASS_BEAUTY, PASS_DIFFUSE_NO_SHADOW, PASS_SPECULAR_NO_SHADOW, PASS_DIFFUSE});
    // A black light of its own sets the beauty record apart from U, which the records without
    // shadows take instead.
    set.records[0].passLightColor = {0, 0, 0, 1};
    set.records[3].flags &= ~FB_LIGHT_CONTRIBUTES;
    set.records[3].passLightColor = white;
    const miColor U{0.5f, 0.5f, 0.5f, 1.0f};
    const RampColorModel model{&greyToWhite, kelo::RAMP_INPUT_LIGHT_ANGLE, 0.0f, true};
    // The cosine of 0.8 reads the white end of the ramp, so the diffuse record without shadows
    // receives U itself, 0.5. The highlight call then gives its specular neighbour 0.2 x 0.5 =
    // 0.1.
    kelo::rampLightPassRecords(set.view(&state), {U, {0.8f, 0.5f, 1.0f}, 0.0f}, model);
    kelo::rampHighlightPassValues(set.view(&state), {0.2f, 0.2f, 0.2f, 0.2f}, U, true);
    EXPECT_FLOAT_EQ(set.records[0].lightSampleSum.r, 0.0f) << "a black light colour gives nothing";
    EXPECT_FLOAT_EQ(set.records[1].lightSampleSum.r, 0.5f) << "unshadowed records take U";
    EXPECT_FLOAT_EQ(set.records[2].lightSampleSum.r, 0.1f) << "the unshadowed highlight";
    EXPECT_FLOAT_EQ(set.records[3].lightSampleSum.r, 0.0f) << "a record the light does not reach";

    struct FractionCase {
        miUint flags;
        miColor transmission;
        miScalar expected;
    };
    // Without the shadow flag even zero transmission gives no shadow. An ordinary record takes 1 -
    // 0.25 = 0.75. A shadow record's transmission still contains the light colour, so it is
    // divided by U first: 1 - 0.125 / 0.5 = 0.75.
    const FractionCase fractions[] = {
        {0, {0, 0, 0, 0}, 0.0f},
        {FB_INCLUDE_SHADOWS, {0.25f, 0.25f, 0.25f, 1}, 0.75f},
        {FB_INCLUDE_SHADOWS | FB_SHADOW_PASS, {0.125f, 0.125f, 0.125f, 1}, 0.75f}};
    for (const FractionCase& c : fractions) {
        FrameBufferRecord record{};
        record.flags = c.flags;
        record.shadowTransmission = c.transmission;
        EXPECT_FLOAT_EQ(kelo::rampRecordShadowFraction(record, U), c.expected) << c.flags;
    }
}

// The next level's flags are what an earlier ray left there; only the
// record's own level decides.
TEST(RampPassRecords, TheHighlightShareWaitsInTheNextLevelUnlessTheRecordIsClosed) {
    miOptions options{};
    miState state = viewState(options);
    Records set({PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW});
    set.records[0].passLightColor = white;
    // The first record's next level and the second record's own level are closed. The first must
    // still be written, the second must not.
    set.levels[0 + 1].flags = LEVEL_CLOSED;
    set.levels[4].flags = LEVEL_CLOSED;
    const kelo::RampRecords view = set.view(&state);
    // Both scratch areas are cleared before the highlight is added; averaging then scales it, 0.4
    // x 0.5 = 0.2, and the last call moves it into the record's own level. The steps depend on
    // this order.
    kelo::rampClearScratch(view);
    kelo::rampClearLightScratch(view);
    kelo::rampHighlightPassValues(view, {0.4f, 0.4f, 0.4f, 0.0f}, white, true);
    kelo::rampAverageLightScratch(view, 0.5f, {});
    kelo::rampWritePassLists(view, {1, 0, 1.0f});
    EXPECT_FLOAT_EQ(set.levels[0].value.r, 0.2f);
    // This record takes its highlight from the white unshadowed colour, so the zero comes from the
    // closed level and not from a missing light.
    EXPECT_FLOAT_EQ(set.levels[4].value.r, 0.0f) << "level L closed";
}

TEST(RampPassRecords, AShadowRecordIsTheUnshadowedMinusTheShadowedBeauty) {
    miOptions options{};
    miState state = viewState(options);
    Records set({PASS_SHADOW});
    set.records[0].flags |= FB_SHADOW_PASS;
    const kelo::RampRecords view = set.view(&state);
    kelo::rampClearScratch(view);
    // Unshadowed brightness 1.2 a side, shadowed 0.3 with a shadow amount of 0.8 of the luminance sum 2.
    kelo::rampAverageLightScratch(view, 1.0f, {1.2f, 0.0f, 0.0f, 0.0f});
    // Stands in for a light loop: red holds the shadowed brightness and alpha the shadow amount
    // summed with luminance weights, which the division by 2 turns into 0.8.
    set.levels[0].value = {0.3f, 0.0f, 0.0f, 1.6f};
    kelo::rampDivideShadowAmounts(view, 2.0f);
    const RampColorModel model{&greyToWhite, kelo::RAMP_INPUT_BRIGHTNESS, 0.0f, true};
    kelo::RampFinish finish;
    finish.model = &model;
    // Mode 1 blends, and the threshold of 0.1 lies below the amount of 0.8, so the blue shadow
    // colour takes effect.
    finish.shadow = {1, {0.0f, 0.0f, 1.0f, 1.0f}, 0.1f};
    miColor D{};
    bool set_ = false;
    kelo::rampFinishPassRecords(view, finish, D, set_);
    // Unshadowed: the ramp at 0.4 (0.2); shadowed: the ramp at 0.1 (0.2) blended 0.8 towards blue.
    const miColor& v = set.levels[0].value;
    EXPECT_NEAR(v.r, 0.2f - 0.2f * 0.2f, 1e-6f);
    // Blue comes to 0.2 - 0.84 = -0.64: the difference is stored with its sign and not held at
    // zero.
    EXPECT_NEAR(v.b, 0.2f - (0.2f * 0.2f + 0.8f), 1e-6f);
}

} // namespace
