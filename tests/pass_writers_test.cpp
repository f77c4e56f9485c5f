// The pass writers and the transfer of pass values between trace depths, on
// hand-built records: which level a write reaches, how it combines, when it is
// skipped, and how light colours and shadow references scale it.
#include "host_test.h"
#include "kelo/keloFrameBufferWriters.h"
#include "kelo/keloVornState.h"
#include "library_export.h"
#include "probe/internal_toolkit_probe.h"
#include "probe_shaders.h"

#include <vector>

namespace {

// Compares exactly, with no tolerance, so it suits expected values whose arithmetic has no
// rounding, such as the halves and quarters used here. Results that do round, like 0.3, are
// checked with EXPECT_FLOAT_EQ instead.
bool sameColor(const miColor& a, const miColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Holds four records and every argument the writers take by pointer. A test sets the fields it
// cares about, calls a helper and then inspects the levels. The defaults describe a plain add:
// operation 1, no flags, factor 1 and no light colour scaling.
class PassWritersTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // Gives each record the depths 0 to traceDepth + 1. The extra last level lets the tests
        // place data in the child of a ray that is already at the trace depth limit.
        levelsPerRecord = options().traceDepth + 2;
        // The block must have its final size before the loop below takes pointers into it, since a
        // later reallocation would leave every record's levels dangling.
        levels.assign(static_cast<size_t>(levelsPerRecord) * records.size(), FrameBufferLevel{});
        for (size_t k = 0; k < records.size(); ++k) {
            records[k] = FrameBufferRecord{};
            // The records' levels lie back to back, so a write one past the end of record 0 would
            // land in level 0 of record 1, where a scan of the whole block finds it.
            records[k].levels = levels.data() + k * levelsPerRecord;
        }
        // Each entry is a record count followed by the index of the first record, so {2, 1} covers
        // records 1 and 2. Types not set here keep a count of zero.
        table.types[PASS_DIFFUSE] = {2, 1}; // records 1 and 2
        table.types[PASS_NORMAL] = {1, 3};  // record 3
        table.types[PASS_BEAUTY] = {1, 0};  // record 0
    }

    // The depth is not checked; it must stay below levelsPerRecord, or the reference runs into the
    // next record's levels.
    FrameBufferLevel& level(size_t record, int depth = 0) { return records[record].levels[depth]; }

    // Passes the fixture's current fields and returns the writer's answer: 0 for a closed level or
    // an environment ray, but 1 when operation 0 or the skip flag left the level unchanged.
    int writeColor(const miColor& value, size_t record = 0) {
        return LIBRARY_EXPORT(writeColorToFrameBuffer)(state(), &value, &records[record], &operation, &flags,
                                                       &factor, &shadow, &shadowReference);
    }
    int writeScalar(miScalar value, size_t record = 0) {
        return LIBRARY_EXPORT(writeScalarToFrameBuffer)(state(), &value, &records[record], &operation, &flags,
                                                        &factor, &shadow, &shadowReference);
    }
    int writeVector(const miVector& value, size_t record = 0) {
        return LIBRARY_EXPORT(writeVectorToFrameBuffer)(state(), &value, &records[record], &operation, &flags,
                                                        &factor, &shadow, &shadowReference);
    }
    // Hands over the whole record array and the table, so the pass type decides which records are
    // reached. There is no result to check, only the levels and sums.
    void writeColors(const miColor& value, miInteger passType) {
        LIBRARY_EXPORT(writeColorToFrameBuffers)
        (state(), &value, records.data(), &table, &passType, &operation, &flags, &factor, &shadow,
         &shadowReference);
    }

    miInteger levelsPerRecord = 0;
    std::vector<FrameBufferLevel> levels;
    std::vector<FrameBufferRecord> records = std::vector<FrameBufferRecord>(4);
    PassTypeTable table{};

    // 0 writes nothing, 2 multiplies, 3 replaces, and the other values tried here add.
    miInteger operation = 1;
    // Bit 0 turns the factor on; with flags 2 a factor of 0.5 has no effect.
    miInteger flags = 0;
    miScalar factor = 1.0f;
    // When set, the value is scaled by the record's passLightColor, or by the reference minus that
    // colour if shadowReference is not null.
    bool shadow = false;
    const miColor* shadowReference = nullptr;
};

TEST_F(PassWritersTest, SingleRecordWriteRules) {
    const miColor before{1, 2, 3, 4};
    const miColor value{0.5f, 0.5f, 0.5f, 0.5f};
    const miColor red{1, 0, 0, 1};
    const miColor white{1, 1, 1, 1};
    struct Case {
        const char* what;
        miInteger operation, flags;
        miScalar factor;
        miUint recordFlags, levelFlags;
        miInteger rayType;
        bool shadow;
        const miColor* reference;
        // The writer's return value, kept apart from the expected colour because an unchanged
        // level can go with either 0 or 1.
        int result;
        miColor after;
    };
    // In the multiply case the factor scales the value first, 0.5 * 0.5 = 0.25, and the level is
    // then multiplied by it: {1, 2, 3, 4} becomes {0.25, 0.5, 0.75, 1}. In the shadow reference
    // case white minus red is {0, 1, 1, 0}, which halves to {0, 0.5, 0.5, 0}.
    const Case cases[] = {
        {"operation 0 writes nothing", 0, 0, 1, 0, 0, miRAY_EYE, false, nullptr, 1, before},
        {"add", 1, 0, 1, 0, 0, miRAY_EYE, false, nullptr, 1, {1.5f, 2.5f, 3.5f, 4.5f}},
        {"other operations add", 7, 0, 1, 0, 0, miRAY_EYE, false, nullptr, 1, {1.5f, 2.5f, 3.5f, 4.5f}},
        {"replace", 3, 0, 1, 0, 0, miRAY_EYE, false, nullptr, 1, value},
        {"multiply by the scaled value",
         2,
         1,
         0.5f,
         0,
         0,
         miRAY_EYE,
         false,
         nullptr,
         1,
         {0.25f, 0.5f, 0.75f, 1}},
        {"factor without flag bit 0", 3, 2, 0.5f, 0, 0, miRAY_EYE, false, nullptr, 1, value},
        {"writes skipped", 1, 0, 1, FB_WRITES_SKIPPED, 0, miRAY_EYE, false, nullptr, 1, before},
        {"closed level", 1, 0, 1, 0, LEVEL_CLOSED, miRAY_EYE, false, nullptr, 0, before},
        {"environment ray", 1, 0, 1, 0, 0, miRAY_ENVIRONMENT, false, nullptr, 0, before},
        {"light colour", 3, 0, 1, 0, 0, miRAY_EYE, true, nullptr, 1, {0.5f, 0, 0, 0.5f}},
        {"shadow reference", 3, 0, 1, 0, 0, miRAY_EYE, true, &white, 1, {0, 0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records[0].flags = c.recordFlags;
        // Set for every case, but it may only show in the two with shadow set; the others would
        // lose green and blue if it leaked in.
        records[0].passLightColor = red;
        // Restores the level for each case, as the results would otherwise build on one another.
        level(0) = FrameBufferLevel{before, {}, {}, c.levelFlags};
        state()->type = c.rayType;
        operation = c.operation;
        flags = c.flags;
        factor = c.factor;
        shadow = c.shadow;
        shadowReference = c.reference;
        EXPECT_EQ(writeColor(value), c.result);
        EXPECT_TRUE(sameColor(level(0).value, c.after));
    }
}

// A scalar is scaled by a single number taken from the light colour, while a vector is scaled
// channel by channel. Pure red counts as 0.3, so a white reference leaves 1 - 0.3 = 0.7.
TEST_F(PassWritersTest, ShadowProductsByKind) {
    operation = 3;
    shadow = true;
    records[0].passLightColor = {1, 0, 0, 1};
    EXPECT_EQ(writeScalar(1.0f), 1);
    EXPECT_FLOAT_EQ(level(0).value.r, 0.3f);

    const miColor white{1, 1, 1, 1};
    shadowReference = &white;
    EXPECT_EQ(writeScalar(1.0f), 1);
    EXPECT_FLOAT_EQ(level(0).value.r, 0.7f);

    shadowReference = nullptr;
    records[0].passLightColor = {1, 0.5f, 0.25f, 0};
    // The nines make an untouched channel visible: the first three are replaced by 2 * 1, 2 * 0.5
    // and 2 * 0.25, and the fourth must survive even a replace.
    level(0).value = {9, 9, 9, 9};
    EXPECT_EQ(writeVector({2, 2, 2}), 1);
    EXPECT_TRUE(sameColor(level(0).value, {2, 1, 0.5f, 9})); // the fourth channel is not a vector's
}

// The level index is the sum of both counters, here 1 + 2 = 3. The test therefore needs a trace
// depth of at least 2 for that level to exist.
TEST_F(PassWritersTest, WritesReachTheLevelOfTheTraceDepth) {
    state()->reflectionLevel = 1;
    state()->refractionLevel = 2;
    EXPECT_EQ(writeScalar(1.0f), 1);
    EXPECT_EQ(level(0, 3).value.r, 1.0f);
    EXPECT_EQ(level(0, 0).value.r, 0.0f);
}

TEST_F(PassWritersTest, DepthsOutsideTheLevelBlockAreClosed) {
    struct Case {
        miInteger reflection, refraction;
    };
    // The sums are one past the last level, reached in two ways, then -1, and finally two maximal
    // integers whose 32-bit sum would wrap to -2. Each must be refused before it is used as an
    // index.
    for (const Case& c : {Case{levelsPerRecord, 0}, Case{levelsPerRecord - 1, 1}, Case{0, -1},
                          Case{0x7FFFFFFF, 0x7FFFFFFF}}) {
        state()->reflectionLevel = c.reflection;
        state()->refractionLevel = c.refraction;
        EXPECT_EQ(writeColor({1, 1, 1, 1}), 0) << c.reflection << " + " << c.refraction;
    }
    for (const FrameBufferLevel& written : levels) {
        EXPECT_TRUE(sameColor(written.value, {0, 0, 0, 0}));
    }
}

// Records 0 and 3 lie just outside the diffuse range of 1 and 2, so they reveal a range that is
// off by one at either end.
TEST_F(PassWritersTest, PerTypeWritesGoToEveryRecordOfTheType) {
    writeColors({1, 1, 1, 1}, PASS_DIFFUSE);
    EXPECT_EQ(level(0).value.r, 0.0f);
    EXPECT_EQ(level(1).value.r, 1.0f);
    EXPECT_EQ(level(2).value.r, 1.0f);
    EXPECT_EQ(level(3).value.r, 0.0f);
}

TEST_F(PassWritersTest, PerTypeWritesThatDoNothing) {
    struct Case {
        const char* what;
        miInteger passType;
        miInteger operation;
        // The skip flag is placed on record 0 although the diffuse writes go to records 1 and 2;
        // the flag there stops the write for the whole set.
        miUint record0Flags;
    };
    const Case cases[] = {
        {"operation 0", PASS_DIFFUSE, 0, 0},
        {"writes skipped on record 0", PASS_DIFFUSE, 1, FB_WRITES_SKIPPED},
        {"type without records", PASS_SPECULAR, 1, 0},
        {"type beyond the table", PASS_TYPE_COUNT, 1, 0},
        {"negative type", -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        operation = c.operation;
        records[0].flags = c.record0Flags;
        writeColors({1, 1, 1, 1}, c.passType);
    }
    // The levels are not cleared between cases, so one scan at the end catches a stray write from
    // any of them.
    for (const FrameBufferLevel& written : levels) {
        EXPECT_TRUE(sameColor(written.value, {0, 0, 0, 0}));
    }
    // The last case left operation at 1 and record 0 without flags, so the null table alone has to
    // stop this write.
    const miInteger diffuse = PASS_DIFFUSE;
    const miColor one{1, 1, 1, 1};
    LIBRARY_EXPORT(writeColorToFrameBuffers)
    (state(), &one, records.data(), nullptr, &diffuse, &operation, &flags, &factor, &shadow,
     &shadowReference);
    EXPECT_EQ(level(1).value.r, 0.0f);
}

// The loop flag on record 0 redirects the write for all records of the type. Record 1 goes from 1
// to 1 + 1 * 0.5 = 1.5 and record 2 from 0 to 1, so the replace operation does not apply to the
// sums either.
TEST_F(PassWritersTest, InsideALightLoopWritesAddToTheLightSums) {
    records[0].flags = FB_IN_LIGHT_LOOP;
    operation = 3;
    flags = 1;
    factor = 10.0f; // applied when the averages are written, not here
    shadow = true;
    records[1].passLightColor = {0.5f, 0.5f, 0.5f, 0.5f};
    records[2].passLightColor = {1, 1, 1, 1};
    records[1].lightSampleSum = {1, 1, 1, 1};
    state()->type = miRAY_ENVIRONMENT; // the sums ignore the ray type and level flags
    level(1).flags = LEVEL_CLOSED;
    writeColors({1, 1, 1, 1}, PASS_DIFFUSE);
    EXPECT_TRUE(sameColor(records[1].lightSampleSum, {1.5f, 1.5f, 1.5f, 1.5f}));
    EXPECT_TRUE(sameColor(records[2].lightSampleSum, {1, 1, 1, 1}));
    EXPECT_TRUE(sameColor(level(2).value, {0, 0, 0, 0}));

    // The direct accumulator adds even to a record flagged as skipped. The grey light colour
    // weighs 0.5, so 0.5 * 0.5 = 0.25 is added to 1.5.
    const miScalar half = 0.5f;
    records[1].flags = FB_WRITES_SKIPPED;
    EXPECT_EQ(
        LIBRARY_EXPORT(accumulateLightSampleScalar)(state(), &half, &records[1], &shadow, &shadowReference),
        1);
    EXPECT_FLOAT_EQ(records[1].lightSampleSum.r, 1.75f);
}

TEST_F(PassWritersTest, NormalsGoToEveryNormalRecordInItsVectorSpace) {
    // The two matrices have different scales on every axis, so the written normal shows which one
    // was applied and that the axes were not swapped.
    const miScalar cameraScale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    const miScalar objectScale[16] = {5, 0, 0, 0, 0, 6, 0, 0, 0, 0, 7, 0, 0, 0, 0, 1};
    std::copy(std::begin(cameraScale), std::end(cameraScale), item<miInstance>(cameraInstanceTag()).toWorld);
    state()->instance = addInstance(addItem<miObject>(miDB_OBJECT));
    std::copy(std::begin(objectScale), std::end(objectScale), item<miInstance>(state()->instance).toWorld);

    struct Case {
        miInteger vectorSpace;
        miColor written;
    };
    // Space 1 applies the camera instance's toWorld matrix and space 2 that of the state's
    // instance. Space 0 and the unlisted 5 leave the normal as it came.
    const Case cases[] = {{0, {1, 1, 1, 0}}, {1, {2, 3, 4, 0}}, {2, {5, 6, 7, 0}}, {5, {1, 1, 1, 0}}};
    records[0].flags = FB_IN_LIGHT_LOOP; // normals are written directly even in a light loop
    for (const Case& c : cases) {
        // The operation is still the default add, so without this reset each case would be added
        // to the one before.
        level(3).value = {};
        records[3].vectorSpace = c.vectorSpace;
        LIBRARY_EXPORT(writeNormalToFrameBuffers)
        (state(), miVector{1, 1, 1}, records.data(), &table, &operation, &flags, &factor);
        EXPECT_TRUE(sameColor(level(3).value, c.written)) << "vector space " << c.vectorSpace;
    }
    EXPECT_TRUE(sameColor(records[3].lightSampleSum, {0, 0, 0, 0}));
}

// The state is at depth 0, so the call prepares depth 1. Its value has to survive, while the
// passed value, opacity and flags start afresh.
TEST_F(PassWritersTest, TracePassInitClearsTheChildDepthButItsValue) {
    const miColor half{0.5f, 0.5f, 0.5f, 0.5f};
    level(2, 1) = FrameBufferLevel{half, half, half, LEVEL_CLOSED};
    LIBRARY_EXPORT(tracePassInit)(4, records.data(), state());
    EXPECT_TRUE(sameColor(level(2, 1).value, half));
    EXPECT_TRUE(sameColor(level(2, 1).passedValue, {0, 0, 0, 0}));
    EXPECT_TRUE(sameColor(level(2, 1).opacity, {0, 0, 0, 0}));
    EXPECT_EQ(level(2, 1).flags, 0u);

    // The child level, traceDepth + 1, does exist in the block, so the closed flag serves as a
    // marker that the limit stopped the call and not a missing level.
    state()->reflectionLevel = options().traceDepth; // at the limit: nothing
    level(2, levelsPerRecord - 1).flags = LEVEL_CLOSED;
    LIBRARY_EXPORT(tracePassInit)(4, records.data(), state());
    EXPECT_EQ(level(2, levelsPerRecord - 1).flags, LEVEL_CLOSED);
}

// The state is at depth 1 and the child at depth 2. A fold adds the weighted passed value of the
// child to the parent's value and then zeroes it in the child, so that it cannot be counted twice.
TEST_F(PassWritersTest, TracePassAddFoldsTheChildIntoOpenLevels) {
    struct Case {
        const char* what;
        miUint recordFlags;
        miUint levelFlags;
        // Selects which pass-through flag can open a closed level, the one for reflection or the
        // one for refraction.
        bool refraction;
        bool folded;
    };
    const Case cases[] = {
        {"open level", 0, 0, false, true},
        {"closed level", 0, LEVEL_CLOSED, false, false},
        {"closed below the window", 0, LEVEL_CLOSED | LEVEL_BELOW_WINDOW, false, true},
        {"reflection passes through", FB_PASS_THROUGH_REFLECTION, LEVEL_CLOSED, false, true},
        {"refraction does not pass reflections", FB_PASS_THROUGH_REFLECTION, LEVEL_CLOSED, true, false},
        {"refraction passes through", FB_PASS_THROUGH_REFRACTION, LEVEL_CLOSED, true, true},
        {"attribute pass", FB_ATTRIBUTE_PASS, 0, false, false},
    };
    const miColor weight{0.5f, 0.5f, 0.5f, 2.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state()->reflectionLevel = 1;
        records[0].flags = c.recordFlags;
        level(0, 1) = FrameBufferLevel{{1, 1, 1, 1}, {}, {}, c.levelFlags};
        // Refilled for every case, because a fold clears it.
        level(0, 2).passedValue = {2, 2, 2, 2};
        LIBRARY_EXPORT(tracePassAdd)(1, records.data(), state(), &weight, c.refraction);
        // Each colour channel gives 1 + 0.5 * 2 = 2 and alpha 1 + 2 * 2 = 5; the different alpha
        // weight shows that the weight is applied per channel.
        const miColor folded = c.folded ? miColor{2, 2, 2, 5} : miColor{1, 1, 1, 1};
        EXPECT_TRUE(sameColor(level(0, 1).value, folded));
        EXPECT_EQ(level(0, 2).passedValue.r, c.folded ? 0.0f : 2.0f);
    }
}

// The parent level is open and the weight is 1, so only the depth limit can keep the child's 2
// from arriving.
TEST_F(PassWritersTest, TracePassAddAtTheDepthLimitDoesNothing) {
    const miColor weight{1, 1, 1, 1};
    state()->reflectionLevel = options().traceDepth;
    level(0, options().traceDepth + 1).passedValue = {2, 2, 2, 2};
    LIBRARY_EXPORT(tracePassAdd)(1, records.data(), state(), &weight, false);
    EXPECT_TRUE(sameColor(level(0, options().traceDepth).value, {0, 0, 0, 0}));
}

// Both ends of each window count as inside: reflection 1 to 2 and refraction 0 to 1. Both counters
// must fit, so 1, 2 fails on refraction alone.
TEST_F(PassWritersTest, PassActiveOnTheWindowBoundsAndInTheMask) {
    records[1].reflectionLevelMin = 1;
    records[1].reflectionLevelMax = 2;
    records[1].refractionLevelMin = 0;
    records[1].refractionLevelMax = 1;
    struct Case {
        miInteger reflection, refraction;
        // Null sets no restriction. Both masks are tried at depths inside the window, where "2"
        // admits the record at index 1 and "1" does not.
        const char* mask;
        bool active;
    };
    const Case cases[] = {
        {1, 0, nullptr, true},  {2, 1, nullptr, true}, {0, 0, nullptr, false}, {3, 0, nullptr, false},
        {1, 2, nullptr, false}, {1, 0, "2", true},     {1, 0, "1", false},
    };
    for (const Case& c : cases) {
        state()->reflectionLevel = c.reflection;
        state()->refractionLevel = c.refraction;
        EXPECT_EQ(PROBE_EXPORT(probeIsPassActiveAtDepth)(1, c.mask, state(), records.data()), c.active)
            << c.reflection << ", " << c.refraction << ", " << (c.mask ? c.mask : "(null)");
    }
}

} // namespace
