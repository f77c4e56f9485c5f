// The light-loop protocol between a material, its lights and the occluders'
// shadow shaders, run on records of the test's own and through the stand-in
// renderer's scripted shadow rays.
#include "host_test.h"
#include "kelo/keloFrameBufferWriters.h"
#include "kelo/keloLightLoop.h"
#include "library_export.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

using vorn::test::Channel;
using vorn::test::ShadowOccluder;

// A record takes shadows only when both bits are set; with either one alone the occluder test
// finds its transmission left out of the scaling and of the decision to stop the ray.
constexpr miUint shadowed = FB_INCLUDE_SHADOWS | FB_LIGHT_CONTRIBUTES;
// A shadow pass carries the two ordinary bits as well, so it goes through the same mask and
// transmission handling, but its light colour ends up holding the light that the shadow removes.
constexpr miUint shadowPass = FB_SHADOW_PASS | shadowed;
// This constant fixes both the trace depth and the stride of the shared level array, so the two
// stay in step: 6 levels go with a depth of 4.
constexpr miInteger levelsPerRecord = 6;

// Owns the records and the occluder script for one test. Tests usually call makeRecords, then
// script the shadow rays, then call the exported functions with count() and records().
class LightLoopTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        options().traceDepth = levelsPerRecord - 2;
    }

    // Records with the given flags, each with its own levels.
    void makeRecords(const std::vector<miUint>& flags) {
        // Both arrays are rebuilt from value-initialised elements, so colours, sums and levels
        // start at zero whatever an earlier case wrote. References and pointers taken before the
        // call are no longer valid.
        records_.assign(flags.size(), FrameBufferRecord{});
        // The level array gets its full size before the loop takes addresses in it; growing it
        // afterwards would leave the records with dangling level pointers.
        levels_.assign(flags.size() * levelsPerRecord, FrameBufferLevel{});
        for (size_t k = 0; k < flags.size(); ++k) {
            records_[k].flags = flags[k];
            // Each record owns a separate slice of the one array: record 2 starts at element 12
            // and ends at 17.
            records_[k].levels = &levels_[k * levelsPerRecord];
        }
    }
    miUint count() const { return static_cast<miUint>(records_.size()); }
    FrameBufferRecord* records() { return records_.data(); }
    FrameBufferRecord& record(size_t k) { return records_[k]; }

    // An instance of a light item, with a pass mask on its user data unless `mask` is null.
    miTag lightInstance(const char* mask) {
        const miTag instance = addInstance(addItem<miLight>(miDB_LIGHT));
        // Null and an empty string are different set-ups: null attaches no user data at all, while
        // "" attaches a string without digits. The mask test expects both to let every record
        // contribute.
        if (mask != nullptr) {
            const miTag text = addString(mask);
            item<miInstance>(instance).userData = addUserData(text);
        }
        return instance;
    }

    // Occluders that play another library's shadow shader: each scales the shadow
    // colour and the records by the next of `transmissions`, calling the protocol
    // the way the library's own shadow shaders do.
    void occludeWith(std::vector<miScalar> transmissions, miTag occluderInstance = 0) {
        // The script is kept in the fixture because the occluder's function captures `this` and
        // reads it when a ray is traced, after this method has returned. Calling again restarts
        // the sequence at its first value.
        transmissions_ = std::move(transmissions);
        next_ = 0;
        ShadowOccluder occluder;
        occluder.instance = occluderInstance;
        occluder.standIn = [this](miColor* shadow, miState* child) {
            // One value is used per call and the list wraps round, so {1, 1, 0, 0} lets two rays
            // through and blocks the next two. The list must not be empty, since the modulo would
            // divide by zero.
            const miScalar t = transmissions_[next_++ % transmissions_.size()];
            const miColor T{t, t, t, t};
            *shadow = miColor{shadow->r * t, shadow->g * t, shadow->b * t, shadow->a};
            // The count and the pointer are read when the ray is traced, so records made after the
            // occluder was scripted are still the ones scaled. T has t in its alpha too, which is
            // why a record's transmission alpha follows its colour.
            LIBRARY_EXPORT(applyShadowTransparencyToFrameBuffers)
            (static_cast<int>(count()), records(), &T, false, child);
            // The answer depends on this ray's own transmission and not on what the protocol call
            // returned, so the scripted hit or miss is the same with or without records.
            return t > 0.0f ? miTRUE : miFALSE;
        };
        tracing().setShadowOccluders({occluder});
    }

  private:
    std::vector<FrameBufferRecord> records_;
    std::vector<FrameBufferLevel> levels_;
    std::vector<miScalar> transmissions_;
    size_t next_ = 0;
};

// The tolerance is absolute and allows for rounding, because expected values are often worked out
// in a different order of operations from the tested code.
void expectRgba(const miColor& actual, const miColor& expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-6f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-6f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-6f) << what;
}

// Leaves alpha out, for the overall shadow colour, whose alpha the scripted occluder passes
// through unscaled.
void expectRgb(const miColor& actual, const miColor& expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-6f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-6f) << what;
}

miColor grey(miScalar v, miScalar a) {
    return {v, v, v, a};
}

bool contributes(const FrameBufferRecord& record) {
    return (record.flags & FB_LIGHT_CONTRIBUTES) != 0;
}

// Digits are hexadecimal in either case and are read from the left, four records to a digit with
// the lowest bit first. "5" is 0101 and selects records 0 and 2; in "F1" the F covers records 0 to
// 3 and the 1 covers record 4.
TEST_F(LightLoopTest, TheLightInstanceMaskSelectsTheRecordsItContributesTo) {
    struct Case {
        const char* mask; // null: an instance without a mask
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"1", {true, false, false, false, false}}, {"2", {false, true, false, false, false}},
        {"5", {true, false, true, false, false}},  {"F1", {true, true, true, true, true}},
        {"a", {false, true, false, true, false}},  {"", {true, true, true, true, true}},
        {nullptr, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        // The starting flags are mixed on purpose: for mask "1" the call must clear the bit on
        // records 1 and 3 and set it on record 0, so neither only setting nor only clearing would
        // pass.
        makeRecords({FB_LIGHT_NOT_SET_UP, FB_LIGHT_CONTRIBUTES, 0, FB_LIGHT_CONTRIBUTES, 0});
        state()->lightInstance = lightInstance(c.mask);
        LIBRARY_EXPORT(setupLightContributions)(count(), records(), state());
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(contributes(record(k)), c.expected[k])
                << "mask " << (c.mask ? c.mask : "none") << " k " << k;
        }
        // Setting up contributions also clears the not-set-up flag, which is how
        // handleNonKeloLights later tells that the light has done this itself.
        EXPECT_EQ(record(0).flags & FB_LIGHT_NOT_SET_UP, 0u);
    }
    EXPECT_TRUE(messages(Channel::error).empty());
}

TEST_F(LightLoopTest, AMaskThatFillsItsStringWithoutAnEndIsReadWithinIt) {
    // Sixteen digits and no NUL: positions 0 to 63, and nothing beyond the item.
    const miTag text = host().database().create(miDB_STRING, 16);
    std::memset(host().database().data(text), 'F', 16);
    const miTag instance = addInstance(addItem<miLight>(miDB_LIGHT));
    item<miInstance>(instance).userData = addUserData(text);
    // Two more records than the 64 that sixteen digits can cover, so the checks fall on both sides
    // of the end. Records past the last digit do not contribute, unlike under an empty mask.
    makeRecords(std::vector<miUint>(66, 0));
    state()->lightInstance = instance;
    LIBRARY_EXPORT(setupLightContributions)(count(), records(), state());
    EXPECT_TRUE(contributes(record(0)));
    EXPECT_TRUE(contributes(record(63)));
    EXPECT_FALSE(contributes(record(64)));
    EXPECT_FALSE(contributes(record(65)));
    // The string must be unpinned again even when reading stops at the item's size instead of at a
    // NUL.
    EXPECT_EQ(pins(text), 0);
}

TEST_F(LightLoopTest, OutsideALightShaderEveryRecordContributesAndAnErrorIsReported) {
    makeRecords({FB_LIGHT_NOT_SET_UP, 0, 0});
    state()->lightInstance = 0;
    LIBRARY_EXPORT(setupLightContributions)(count(), records(), state());
    for (miUint k = 0; k < count(); ++k) {
        EXPECT_TRUE(contributes(record(k))) << k;
    }
    // Comparing the whole list also requires the error to come once per call, not once for each of
    // the three records.
    EXPECT_EQ(messages(Channel::error),
              std::vector<std::string>{"setupLightContributions was called outside of a light shader."});
}

// The light never calls setupLightContributions here, so the flag armed by sampleLightBegin is
// still set when handleNonKeloLights runs. That makes it work out the contributions from the
// instance it is given and store the sample as the light colour.
TEST_F(LightLoopTest, AForeignLightIsSetUpFromItsInstanceOnEverySample) {
    makeRecords({0, FB_INCLUDE_SHADOWS, FB_SHADOW_PASS | FB_INCLUDE_SHADOWS});
    const miTag unmasked = lightInstance(nullptr);
    LIBRARY_EXPORT(sampleLightBegin)(count(), records());
    EXPECT_EQ(record(0).flags & (FB_IN_LIGHT_LOOP | FB_LIGHT_NOT_SET_UP),
              FB_IN_LIGHT_LOOP | FB_LIGHT_NOT_SET_UP);

    // The second sample differs in every colour channel and in alpha, so a colour that was kept or
    // added up from the first sample would show.
    for (const miColor& sample : {miColor{0.5f, 0.25f, 1.0f, 1.0f}, miColor{2.0f, 0.0f, 0.0f, 0.5f}}) {
        LIBRARY_EXPORT(handleNonKeloLights)(count(), records(), &sample, unmasked, state());
        for (miUint k = 0; k < count(); ++k) {
            EXPECT_TRUE(contributes(record(k))) << k;
        }
        expectRgba(record(0).passLightColor, sample, "foreign light colour");
        expectRgba(record(1).passLightColor, sample, "shadowed pass: the colour comes shadowed");
        expectRgba(record(2).passLightColor, {0, 0, 0, 0}, "shadow pass: nothing to subtract from");
        EXPECT_NE(record(0).flags & FB_LIGHT_NOT_SET_UP, 0u) << "re-armed for the next sample";
    }
    // With a mask, the records outside it see no light.
    const miColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    // Mask "2" has only bit 1 set. Record 0 still holds the previous sample's colour at this
    // point, so the zero expected below shows that an excluded record is cleared and not merely
    // skipped.
    LIBRARY_EXPORT(handleNonKeloLights)(count(), records(), &colour, lightInstance("2"), state());
    expectRgba(record(0).passLightColor, {0, 0, 0, 0}, "outside the mask");
    expectRgba(record(1).passLightColor, colour, "inside the mask");
    // The instance came in as an argument and the state's own field reads zero afterwards. No
    // error may be reported for that zero, although calling setupLightContributions directly with
    // it does report one.
    EXPECT_EQ(state()->lightInstance, 0u);
    EXPECT_TRUE(messages(Channel::error).empty());
}

// The order matters: sampleLightBegin arms the not-set-up flag, setupLightContributions clears it,
// and handleNonKeloLights then leaves the colour from setLightIrradiance alone. The sample of 9
// would be obvious if it were written over the 0.3.
TEST_F(LightLoopTest, ALightOfThisLibraryKeepsItsOwnLightColours) {
    makeRecords({0, 0});
    LIBRARY_EXPORT(sampleLightBegin)(count(), records());
    state()->lightInstance = lightInstance(nullptr);
    LIBRARY_EXPORT(setupLightContributions)(count(), records(), state());
    const miColor own{0.3f, 0.3f, 0.3f, 1.0f};
    LIBRARY_EXPORT(setLightIrradiance)(count(), records(), &own);
    const miColor sample{9.0f, 9.0f, 9.0f, 9.0f};
    LIBRARY_EXPORT(handleNonKeloLights)(count(), records(), &sample, state()->lightInstance, state());
    expectRgba(record(1).passLightColor, own, "set by the light");
}

TEST_F(LightLoopTest, AnUnshadowedLightLightsEveryContributingPassButShadowPasses) {
    // The flags are given directly, so this covers setLightIrradiance without any mask handling
    // before it.
    makeRecords({FB_LIGHT_CONTRIBUTES, shadowed, shadowPass, 0});
    // The alpha of 0.2 must not reach the records: their light colours are expected with alpha 1,
    // even where the colour is black.
    const miColor light{0.5f, 0.6f, 0.7f, 0.2f};
    LIBRARY_EXPORT(setLightIrradiance)(count(), records(), &light);
    expectRgba(record(0).passLightColor, {0.5f, 0.6f, 0.7f, 1.0f}, "contributing");
    expectRgba(record(1).passLightColor, {0.5f, 0.6f, 0.7f, 1.0f}, "shadowed pass");
    expectRgba(record(2).passLightColor, {0, 0, 0, 1}, "shadow pass");
    expectRgba(record(3).passLightColor, {0, 0, 0, 1}, "not contributing");
    // The transmission is one even for record 3, which gets no light. Only the shadow pass uses
    // the field differently and stores the light that passes.
    for (miUint k : {0u, 1u, 3u}) {
        expectRgba(record(k).shadowTransmission, {1, 1, 1, 1}, "transmission");
    }
    expectRgba(record(2).shadowTransmission, {0.5f, 0.6f, 0.7f, 1.0f}, "shadow pass: all the light passes");
}

// A shadowed pass keeps the mixed light as its colour and S as its transmission. A shadow pass
// keeps L minus the mixed light as its colour and the mixed light as its transmission. In the
// second case red is 0.25 * 1.0 + 0.75 * 0.1 = 0.325, so 0.675 is removed.
TEST_F(LightLoopTest, TraceShadowMixesEachRecordsTransmissionWithTheShadowColour) {
    struct Case {
        miColor L;
        miColor C;
        miColor shadowedLight; // S L + (1 - S) C with S = 0.25, worked out by hand
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, {0, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 1}},
        {{1.0f, 0.5f, 0.2f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.325f, 0.2f, 0.125f, 1}},
    };
    for (const Case& c : cases) {
        makeRecords({shadowPass, shadowed, FB_LIGHT_CONTRIBUTES, 0});
        occludeWith({0.25f});
        // The colour starts at zero and the occluder only multiplies it, so the 0.25 expected
        // below also requires the trace to begin from one.
        miColor shadow{};
        EXPECT_TRUE(LIBRARY_EXPORT(traceShadow)(count(), records(), &shadow, &c.L, &c.C, false, state()));
        expectRgb(shadow, grey(0.25f, 1), "overall shadow");
        const miColor removed{c.L.r - c.shadowedLight.r, c.L.g - c.shadowedLight.g, c.L.b - c.shadowedLight.b,
                              1};
        expectRgba(record(0).passLightColor, removed, "shadow pass: the removed light");
        expectRgba(record(0).shadowTransmission, c.shadowedLight, "shadow pass: the shadowed light");
        expectRgba(record(1).passLightColor, c.shadowedLight, "shadowed pass");
        expectRgba(record(1).shadowTransmission, grey(0.25f, 0.25f), "shadowed pass keeps S");
        expectRgba(record(2).passLightColor, {c.L.r, c.L.g, c.L.b, 1}, "pass without shadows");
        expectRgba(record(2).shadowTransmission, {0, 0, 0, 0}, "pass without shadows");
        expectRgba(record(3).passLightColor, {0, 0, 0, 1}, "not contributing");
    }
}

// With the overall flag set, the mix uses the ray's returned shadow colour for every shadowed
// record. A transmission of zero gives X = C, so the shadow pass gets L - C = (0.9, 0.4, 0.1) and
// the call returns false.
TEST_F(LightLoopTest, TheOverallFormUsesTheShadowColourOfTheWholeRay) {
    const miColor L{1.0f, 0.5f, 0.2f, 1.0f};
    const miColor C{0.1f, 0.1f, 0.1f, 1.0f};
    struct Case {
        miScalar transmission;
        bool hit;
        miColor X; // the light that passes
    };
    const Case cases[] = {{0.25f, true, {0.325f, 0.2f, 0.125f, 1}}, {0.0f, false, C}};
    for (const Case& c : cases) {
        makeRecords({shadowPass, shadowed, FB_LIGHT_CONTRIBUTES, 0});
        occludeWith({c.transmission});
        miColor shadow{};
        EXPECT_EQ(LIBRARY_EXPORT(traceShadow)(count(), records(), &shadow, &L, &C, true, state()), c.hit);
        expectRgba(record(0).passLightColor, {L.r - c.X.r, L.g - c.X.g, L.b - c.X.b, 1}, "shadow pass");
        expectRgba(record(0).shadowTransmission, {c.X.r, c.X.g, c.X.b, 1}, "shadow pass transmission");
        expectRgba(record(1).passLightColor, {c.X.r, c.X.g, c.X.b, 1}, "shadowed pass");
        expectRgba(record(2).passLightColor, {L.r, L.g, L.b, 1}, "pass without shadows");
        expectRgba(record(3).passLightColor, {0, 0, 0, 1}, "not contributing");
    }
}

// An occluder without a shadow shader: the renderer reports the light blocked
// and nothing scaled the records' transmissions.
TEST_F(LightLoopTest, ALightBlockedByAnOccluderWithoutAShadowShaderIsBlockedInEveryShadowedPass) {
    const miColor L{1.0f, 0.5f, 0.2f, 1.0f};
    const miColor C{0.1f, 0.1f, 0.1f, 1.0f};
    const miColor removed{L.r - C.r, L.g - C.g, L.b - C.b, 1};
    // This occluder only returns false and touches neither the shadow colour nor the records, so
    // the blocked result is the sole sign that light was stopped.
    const auto blockWithoutShadowShader = [] {
        ShadowOccluder opaque;
        opaque.standIn = [](miColor*, miState*) { return miFALSE; };
        tracing().setShadowOccluders({opaque});
    };
    // Both forms must agree. The per-record form is the delicate one: going by the unscaled
    // transmissions alone, it would light the shadowed pass fully.
    for (const bool overall : {false, true}) {
        makeRecords({shadowPass, shadowed, FB_LIGHT_CONTRIBUTES});
        blockWithoutShadowShader();
        miColor shadow{};
        EXPECT_FALSE(LIBRARY_EXPORT(traceShadow)(count(), records(), &shadow, &L, &C, overall, state()));
        expectRgba(record(0).passLightColor, removed, "shadow pass: the light is all removed");
        expectRgba(record(1).passLightColor, {C.r, C.g, C.b, 1}, "shadowed pass: the shadow colour");
        expectRgba(record(1).shadowTransmission, {0, 0, 0, 0}, "shadowed pass: nothing transmitted");
        expectRgba(record(2).passLightColor, {L.r, L.g, L.b, 1}, "pass without shadows");
    }
    // Soft shadows: two blocked samples of four.
    makeRecords({shadowPass, shadowed});
    // Accumulation is bracketed: begin once, one accumulate call per sample, then end with the
    // sample count and the two colours. The light colours checked here are read after the end
    // call.
    LIBRARY_EXPORT(traceShadowAccumulateBegin)(count(), records());
    for (const bool blocked : {true, false, true, false}) {
        if (blocked) {
            blockWithoutShadowShader();
        } else {
            // An empty list leaves nothing in the ray's way, so this sample adds a full
            // transmission of one.
            tracing().setShadowOccluders({});
        }
        miColor shadow{};
        EXPECT_EQ(LIBRARY_EXPORT(traceShadowAccumulate)(count(), records(), &shadow, state()), !blocked);
    }
    // Two of the four samples pass, so S is 0.5 and the mixed light is (0.55, 0.3, 0.15), which
    // leaves (0.45, 0.2, 0.05) for the shadow pass. A blocked sample that still added one would
    // raise S.
    LIBRARY_EXPORT(traceShadowAccumulateEnd)(count(), records(), 4, &L, &C);
    const miColor half{0.5f * L.r + 0.5f * C.r, 0.5f * L.g + 0.5f * C.g, 0.5f * L.b + 0.5f * C.b, 1};
    expectRgba(record(1).passLightColor, half, "soft: half the samples blocked");
    expectRgba(record(0).passLightColor, {L.r - half.r, L.g - half.g, L.b - half.b, 1}, "soft shadow pass");
}

TEST_F(LightLoopTest, WithoutRecordsTheShadowRayIsStillTraced) {
    const miColor L{1, 1, 1, 1};
    const miColor C{0, 0, 0, 0};
    struct Case {
        miScalar transmission;
        bool hit;
    };
    for (const Case& c : {Case{0.5f, true}, Case{0.0f, false}}) {
        occludeWith({c.transmission});
        miColor shadow{};
        // A count of zero goes with a null record pointer, so the records must not be read, yet
        // the hit and the shadow colour must still come from the ray.
        EXPECT_EQ(LIBRARY_EXPORT(traceShadow)(0, nullptr, &shadow, &L, &C, false, state()), c.hit);
        EXPECT_FLOAT_EQ(shadow.r, c.transmission);
        // Cleared so that the next check cannot pass on the colour left by the first trace.
        shadow = {};
        EXPECT_EQ(LIBRARY_EXPORT(traceShadowAccumulate)(0, nullptr, &shadow, state()), c.hit);
        EXPECT_FLOAT_EQ(shadow.g, c.transmission);
    }
}

TEST_F(LightLoopTest, SoftShadowsAverageTheTransmissionOverTheSamples) {
    const miColor L{1.0f, 0.5f, 0.2f, 0.7f};
    const miColor C{0.1f, 0.1f, 0.1f, 1.0f};
    struct Case {
        miUint sampleCount;
        miScalar S; // the mean (or, without a count, the raw sum)
    };
    // A count of four divides the sum of 2 to give S = 0.5. A count of zero skips the division and
    // uses S = 2, so red becomes 2 * 1.0 - 0.1 = 1.9 and the shadow pass gets -0.9: nothing is
    // clamped.
    for (const Case& c : {Case{4, 0.5f}, Case{0, 2.0f}}) {
        makeRecords({shadowPass, shadowed, FB_LIGHT_CONTRIBUTES, 0});
        // The script has as many values as there are samples and restarts for each case, so both
        // cases sum 1 + 1 + 0 + 0.
        occludeWith({1.0f, 1.0f, 0.0f, 0.0f});
        LIBRARY_EXPORT(traceShadowAccumulateBegin)(count(), records());
        miColor shadow{};
        int hits = 0;
        for (int sample = 0; sample < 4; ++sample) {
            hits += LIBRARY_EXPORT(traceShadowAccumulate)(count(), records(), &shadow, state()) ? 1 : 0;
        }
        EXPECT_EQ(hits, 2);
        LIBRARY_EXPORT(traceShadowAccumulateEnd)(count(), records(), c.sampleCount, &L, &C);
        const miScalar S = c.S;
        const miColor passing{S * L.r + (1 - S) * C.r, S * L.g + (1 - S) * C.g, S * L.b + (1 - S) * C.b, 1};
        expectRgba(record(1).shadowTransmission, grey(S, S), "shadowed pass transmission");
        expectRgba(record(1).passLightColor, passing, "shadowed pass");
        expectRgba(record(0).passLightColor, {L.r - passing.r, L.g - passing.g, L.b - passing.b, 1},
                   "shadow pass");
        expectRgba(record(0).shadowTransmission, passing, "shadow pass: the shadowed light");
        // The division goes into the transmission only; the accumulator still holds the undivided
        // sum after the end call.
        expectRgba(record(1).shadowAccumulator, grey(2.0f, 2.0f), "the sum stays");
        // The light's alpha of 0.7 is kept here, whereas setLightIrradiance replaces alpha with
        // one.
        expectRgba(record(2).passLightColor, L, "pass without shadows");
        expectRgba(record(3).passLightColor, {0, 0, 0, 1}, "not contributing");
        expectRgba(record(3).shadowAccumulator, {0, 0, 0, 0}, "not accumulated");
    }
}

TEST_F(LightLoopTest, OccludersScaleOnlyTheShadowedPassesTheirMaskAllows) {
    const miTag occluder = addInstance(addItem<miObject>(miDB_OBJECT));
    item<miInstance>(occluder).userData = addUserData(addString("1"));
    // The occluder's mask is found through the state's current instance, so this must be set
    // before the call. Mask "1" selects record 0 only.
    state()->instance = occluder;
    const auto apply = LIBRARY_EXPORT(applyShadowTransparencyToFrameBuffers);

    // Record 1 lies outside the occluder's mask; record 2 ignores masks; records 3
    // and 4 do not take part.
    makeRecords(
        {shadowed, shadowed, shadowed | FB_SHADOW_IGNORES_MASKS, FB_LIGHT_CONTRIBUTES, FB_INCLUDE_SHADOWS});
    for (miUint k = 0; k < count(); ++k) {
        // Transmissions start at one because a record left at zero would look blocked whether or
        // not it had been scaled.
        record(k).shadowTransmission = {1, 1, 1, 1};
    }
    const miColor blocking{0, 0, 0, 0};
    // The result says whether a shadowed record still lets light through. Records 0 and 2 are now
    // at zero, and record 1 alone keeps the answer true.
    EXPECT_TRUE(apply(static_cast<int>(count()), records(), &blocking, false, state()))
        << "record 1 still transmits";
    expectRgba(record(0).shadowTransmission, blocking, "in the mask");
    expectRgba(record(1).shadowTransmission, {1, 1, 1, 1}, "outside the mask");
    expectRgba(record(2).shadowTransmission, blocking, "ignores masks");
    expectRgba(record(3).shadowTransmission, {1, 1, 1, 1}, "without shadows");
    EXPECT_EQ(pins(item<miInstance>(occluder).userData), 0);

    // Once every shadowed pass is blocked, the shadow ray can stop.
    state()->instance = addInstance(addItem<miObject>(miDB_OBJECT));
    EXPECT_FALSE(apply(static_cast<int>(count()), records(), &blocking, false, state()));
    // The count is signed; taken as unsigned, -3 would become a huge number and the loop would run
    // far past the records.
    EXPECT_FALSE(apply(-3, records(), &blocking, false, state())) << "a negative count is no record";
}

// With the volume flag set, the light has already been stored in the records, so the transparency
// is applied to the colours themselves: 0.8 * 0.5 = 0.4 for the ordinary shadowed pass.
TEST_F(LightLoopTest, TheVolumeFormScalesTheLightColours) {
    state()->instance = 0;
    makeRecords({shadowed, shadowPass});
    record(0).passLightColor = {0.8f, 0.8f, 0.8f, 1.0f};
    record(1).passLightColor = {0.1f, 0.1f, 0.1f, 1.0f};
    record(1).shadowTransmission = {0.6f, 0.6f, 0.6f, 1.0f};
    const miColor T{0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(LIBRARY_EXPORT(applyShadowTransparencyToFrameBuffers)(2, records(), &T, true, state()));
    expectRgba(record(0).passLightColor, {0.4f, 0.4f, 0.4f, 0.5f}, "light colour scaled");
    // The shadow pass gains what the volume removes: S - S T = 0.3 (alpha 1 - 0.5).
    expectRgba(record(1).passLightColor, {0.4f, 0.4f, 0.4f, 1.5f}, "shadow pass");
    expectRgba(record(1).shadowTransmission, {0.3f, 0.3f, 0.3f, 0.5f}, "shadow pass transmission");
}

TEST_F(LightLoopTest, SampleLightEndWritesTheAverageOfTheSamples) {
    makeRecords({0, 0});
    const int replace = 3;
    const int noFlags = 0;
    const float factor = 1.0f;
    struct Case {
        int sampleCount;
        miColor record0; // level 0 value afterwards
        miColor record1;
    };
    const miColor before{9, 9, 9, 9};
    // Two samples turn the sum (2, 4, 6, 8) into (1, 2, 3, 4), and replacing gives the untouched
    // record a zero. With no samples nothing is divided or written, so both levels keep their 9.
    const Case cases[] = {{2, {1, 2, 3, 4}, {0, 0, 0, 0}}, {0, before, before}};
    for (const Case& c : cases) {
        LIBRARY_EXPORT(sampleLightBegin)(count(), records());
        record(0).lightSampleSum = {2, 4, 6, 8};
        // This has to follow sampleLightBegin, which sets the flag again for every case. Record 1
        // keeps it set and so stands for a record no light has handled.
        record(0).flags &= ~FB_LIGHT_NOT_SET_UP; // the light set itself up
        record(0).levels[0].value = before;
        record(1).levels[0].value = before;
        LIBRARY_EXPORT(sampleLightEnd)
        (state(), count(), records(), c.sampleCount, &replace, &noFlags, &factor);
        expectRgba(record(0).levels[0].value, c.record0, "record 0");
        expectRgba(record(1).levels[0].value, c.record1, "a record the light never touched");
        // Ending the loop clears both flags even when the sample count is zero, so later writes
        // are not taken for writes inside a loop.
        EXPECT_EQ(record(0).flags & (FB_IN_LIGHT_LOOP | FB_LIGHT_NOT_SET_UP), 0u);
    }
}

TEST_F(LightLoopTest, InsideTheLoopTheMaterialsWritesAddUpPerLightAndAreAveragedAtTheEnd) {
    makeRecords({0});
    PassTypeTable table{};
    table.types[PASS_DIFFUSE] = {1, 0};
    const miColor light{0.5f, 0.25f, 1.0f, 1.0f};
    const miColor contribution{1.0f, 1.0f, 1.0f, 1.0f};
    const miInteger type = PASS_DIFFUSE;
    const miInteger add = 1;
    const miInteger noFlags = 0;
    const miScalar factor = 1.0f;
    const bool shadow = true;
    // Starting the loop marks the records, and material writes are then held back from the levels
    // until sampleLightEnd.
    LIBRARY_EXPORT(sampleLightBegin)(count(), records());
    for (int sample = 0; sample < 4; ++sample) {
        state()->lightInstance = lightInstance(nullptr);
        LIBRARY_EXPORT(setupLightContributions)(count(), records(), state());
        // The light colour must be stored before the material writes, because the write scales its
        // contribution by it.
        LIBRARY_EXPORT(setLightIrradiance)(count(), records(), &light);
        LIBRARY_EXPORT(writeColorToFrameBuffers)
        (state(), &contribution, records(), &table, &type, &add, &noFlags, &factor, &shadow, nullptr);
    }
    expectRgba(record(0).levels[0].value, {0, 0, 0, 0}, "nothing written during the loop");
    // Each write contributes 1 times the light, so four samples sum to (2, 1, 4, 4), and a quarter
    // of that is the light itself. The level was still zero, so adding the mean leaves exactly
    // that value.
    LIBRARY_EXPORT(sampleLightEnd)(state(), count(), records(), 4, &add, &noFlags, &factor);
    expectRgba(record(0).levels[0].value, light, "the mean of four samples, each scaled by the light");
}

} // namespace
