// The frame-buffer state shaders and the access functions, run through the
// stand-in renderer the way it drives a render state: opcode 0 at state begin,
// 2 at each sample begin, 3 after each eye-ray sample, 1 at state end.
#include "frameBuffers/keloFrameBufferState.h"
#include "frame_buffer_data_builder.h"
#include "host_test.h"
#include "library_export.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using vorn::test::Channel;
using vorn::test::FrameBufferDataBuilder;

// Drives the render-state shader through its cycle and inspects what it leaves between the calls.
// State begin turns the camera's user data block into records, a pass-type table and a small
// state, kept under three shader-state keys. Sample begin resolves buffer names and resets level
// 0, sample end writes the passed values to the frame buffers, and state end drops everything. A
// test therefore attaches a block before state begin, and edits records or the table only after
// it. The later tests call the exported access functions and the init shader, which read the same
// camera data.
constexpr miInteger stateBegin = miSHADERSTATE_STATE_INIT;
constexpr miInteger stateEnd = miSHADERSTATE_STATE_EXIT;
constexpr miInteger sampleBegin = miSHADERSTATE_SAMPLE_INIT;
constexpr miInteger sampleEnd = miSHADERSTATE_SAMPLE_EXIT;

// Holds one state shader per test, so repeated opcodes act on the same render state. Data reaches
// the shader through the camera's user data, and results are read back from the shader state, the
// sample and the messages.
class FrameBufferStateTest : public vorn::test::HostTest {
  protected:
    struct Buffer {
        miUint index; // the renderer's frame buffer
        miTag name;   // the string tag naming it
    };

    // Registers the buffer with the renderer and also stores its name as a string item. The block
    // carries just the name's tag, so the shader has to find the index itself, and a test can
    // compare it with the one kept here.
    Buffer buffer(const std::string& name) { return {addFrameBuffer(name.c_str()), addString(name.c_str())}; }
    // A buffer of its own for every call.
    Buffer anotherBuffer() { return buffer("buffer" + std::to_string(++buffers_)); }

    // Replaces the camera's user data instead of chaining to it, so the next state begin sees this
    // block alone.
    void attach(const std::vector<unsigned char>& block) {
        camera().userData = addUserData(static_cast<const void*>(block.data()), block.size());
    }
    void attach(const FrameBufferDataBuilder& data) { attach(data.bytes()); }

    // Creates the shader at the first call and reuses it afterwards. The eye-ray result matters
    // for sample end, which must not write after a failed eye ray.
    bool run(miInteger op, miBoolean eyeRayResult = miTRUE) {
        if (stateShader_ == 0) {
            stateShader_ = createStateShader("keloFrameBufferState");
        }
        return callStateShader(stateShader_, op, eyeRayResult);
    }

    // Replaces a null argument by a local pointer, so the library function always gets two valid
    // addresses and a test that needs just the count can call it without arguments.
    miUint info(PassTypeTable** table = nullptr, FrameBufferRecord** records = nullptr) {
        PassTypeTable* ignoredTable = nullptr;
        FrameBufferRecord* ignoredRecords = nullptr;
        return LIBRARY_EXPORT(getFrameBufferInfo)(state(), table ? table : &ignoredTable,
                                                  records ? records : &ignoredRecords);
    }

    // Looks the pointer up again at every call, because a further state begin may replace or drop
    // the records. It is null when none are stored, so index it only after a begin that created
    // records.
    FrameBufferRecord* records() { return static_cast<FrameBufferRecord*>(shaderState("keloFBInfo")); }
    FrameBufferLevel& level0(miUint k) { return records()[k].levels[0]; }

    // Puts a value straight into the sample, as if something else had written the buffer before
    // sample end.
    void putSample(miUint index, const miColor& value) { renderContext()->sample.put(index, value); }

    // One sample: begin, a handed-up value in level 0 of every record, end.
    void sample(const std::vector<miColor>& passedValues) {
        // Sample end writes just where the sample is still zero, so values from an earlier sample
        // must be gone first.
        newSample();
        ASSERT_TRUE(run(sampleBegin));
        // There must be no more values than records, since value k goes to record k without a
        // check. The values are set after sample begin, which would clear them.
        for (size_t k = 0; k < passedValues.size(); ++k) {
            level0(static_cast<miUint>(k)).passedValue = passedValues[k];
        }
        ASSERT_TRUE(run(sampleEnd));
    }

    std::vector<std::string> errors() { return messages(Channel::error); }

    // The renderer ends every render state it began.
    void TearDown() override {
        // Frees the levels before the base class tears the host down. Tests that already ended
        // their state get a second state end here, so that opcode has to accept a state with
        // nothing stored.
        if (stateShader_ != 0) {
            run(stateEnd);
        }
        HostTest::TearDown();
    }

  private:
    miTag stateShader_ = 0;
    int buffers_ = 0;
};

// Compares exactly, without a tolerance. Negative zero equals zero and NaN equals nothing, itself
// included, so a NaN has to be compared by its bytes.
bool sameColor(const miColor& a, const miColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(FrameBufferStateTest, StateBeginStoresTheRecordsTheTableAndTheState) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    data.add(PASS_DIFFUSE, buffer("diffuse").name);
    data.add(PASS_DIFFUSE, buffer("diffuse2").name);
    attach(data);

    ASSERT_TRUE(run(stateBegin));

    miInteger size = 0;
    ASSERT_NE(shaderState("keloFBInfo", &size), nullptr);
    EXPECT_EQ(size, 3 * 104);
    // Until the names are resolved, the first record alone carries the 0xFFFFFFFF mark; the second
    // already holds 0.
    EXPECT_EQ(records()[0].frameBufferIndex, 0xFFFFFFFFu);
    EXPECT_EQ(records()[1].frameBufferIndex, 0u);
    // The records share one run of levels, with trace depth + 2 for each. At trace depth 4 that is
    // 6 levels, so records 1 and 2 start 6 and 12 levels after record 0.
    const miInteger levels = options().traceDepth + 2;
    EXPECT_EQ(records()[1].levels - records()[0].levels, levels);
    EXPECT_EQ(records()[2].levels - records()[0].levels, 2 * levels);

    const auto* table = static_cast<PassTypeTable*>(shaderState("keloPassState", &size));
    ASSERT_NE(table, nullptr);
    // The table has 35 types with 8 bytes each, a count and a first index: 35 * 8 = 280.
    EXPECT_EQ(size, 280);
    // Ranges follow one another in type order: beauty takes record 0, so diffuse starts at 1 and
    // holds 2. The empty last type starts at 3, and its first index plus its count gives the
    // number of records.
    EXPECT_EQ(table->types[PASS_DIFFUSE].first, 1);
    EXPECT_EQ(table->types[PASS_DIFFUSE].count, 2);
    EXPECT_EQ(table->types[PASS_BEAUTY_NO_SHADOW].first, 3);

    const auto* frameBufferState = static_cast<FrameBufferState*>(shaderState("keloFBState", &size));
    ASSERT_NE(frameBufferState, nullptr);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(frameBufferState->flags, 0u);
    for (const char* key : {"keloFBInfo", "keloPassState", "keloFBState"}) {
        EXPECT_EQ(renderContext()->shaderState.lifetime(key), 2) << key;
    }
    EXPECT_EQ(info(), 3u);
}

TEST_F(FrameBufferStateTest, HeapOptionSetsTheScratchFlagThatSamplesKeep) {
    host().scene().setBooleanOption("vorn allocate temp data on heap", true);
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    auto* frameBufferState = LIBRARY_EXPORT(getFrameBufferState)(state());
    ASSERT_NE(frameBufferState, nullptr);
    // Adds flags as a sample would, leaving the one already set in place, so the next sample begin
    // has something to clear.
    frameBufferState->flags |= FBS_SEE_THROUGH | FBS_BEHIND_TRACED | FBS_TRACING_FOR_PASSES;
    frameBufferState->transparency = {0.5f, 0.5f, 0.5f, 0.5f};

    ASSERT_TRUE(run(sampleBegin));
    // Equality, not a bit test: the three flags added above must be gone while the heap flag
    // remains.
    EXPECT_EQ(frameBufferState->flags, FBS_SCRATCH_ON_HEAP);
    EXPECT_TRUE(sameColor(frameBufferState->transparency, {0, 0, 0, 0}));
}

TEST_F(FrameBufferStateTest, WithoutFrameBufferDataNothingIsCreated) {
    EXPECT_FALSE(run(stateBegin));
    EXPECT_EQ(shaderState("keloFBInfo"), nullptr);
    EXPECT_EQ(shaderState("keloFBState"), nullptr);
    EXPECT_EQ(LIBRARY_EXPORT(getFrameBufferState)(state()), nullptr);
    // After a begin that found no data, the other opcodes still succeed, so a scene without frame
    // buffers does not fail at every sample.
    EXPECT_TRUE(run(sampleBegin));
    EXPECT_TRUE(run(sampleEnd));
    EXPECT_TRUE(run(stateEnd));
}

TEST_F(FrameBufferStateTest, StateEndFreesTheLevelsWhetherOrNotASampleRan) {
    // Both rounds use the same state shader, so the second also shows that a state can begin again
    // after it has ended.
    for (bool withSample : {false, true}) {
        FrameBufferDataBuilder data;
        data.add(PASS_BEAUTY, buffer("beauty").name);
        attach(data);
        ASSERT_TRUE(run(stateBegin));
        if (withSample) {
            sample({{1, 1, 1, 1}});
        }
        ASSERT_TRUE(run(stateEnd));
        for (const char* key : {"keloFBInfo", "keloPassState", "keloFBState"}) {
            EXPECT_EQ(shaderState(key), nullptr) << key;
        }
        // The leak report lists any level block still live.
        EXPECT_TRUE(host().memory().liveBlocks().empty()) << host().memory().leakReport();
    }
}

TEST_F(FrameBufferStateTest, StateBegunTwiceKeepsOneLevelBlock) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    ASSERT_TRUE(run(stateBegin));
    // Storing new records over the old ones without freeing their levels would leave two live
    // blocks here, one of them with no owner.
    EXPECT_EQ(host().memory().liveBlocks().size(), 1u) << host().memory().leakReport();
    ASSERT_TRUE(run(stateEnd));
}

TEST_F(FrameBufferStateTest, ASecondBeginThatCannotStoreItsRecordsLeavesNoneBehind) {
    // Levels of this many records fit at trace depth 4, not at the deepest limit.
    FrameBufferDataBuilder data;
    // All the records may share one name, as this test is about the size of the levels and not
    // about buffers.
    const miTag name = buffer("beauty").name;
    for (int k = 0; k < 6000; ++k) {
        data.add(PASS_BEAUTY, name);
    }
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    // At depth 4 the records need 6000 * 6 = 36000 levels. Now they need 6000 * 1048578 =
    // 6291468000, which no longer fits in a 32-bit count, so the second begin has to fail.
    options().traceDepth = 1 << 20;
    EXPECT_FALSE(run(stateBegin));
    // The failed begin must also have removed what the first one stored; otherwise later samples
    // would reach records whose levels are freed.
    EXPECT_EQ(info(), 0u);
    for (const char* key : {"keloFBInfo", "keloPassState", "keloFBState"}) {
        EXPECT_EQ(shaderState(key), nullptr) << key;
    }
    EXPECT_TRUE(host().memory().liveBlocks().empty()) << host().memory().leakReport();
    // Samples of the state touch no freed levels.
    EXPECT_TRUE(run(sampleBegin));
    EXPECT_TRUE(run(sampleEnd));
    clearMessages();
}

TEST_F(FrameBufferStateTest, ASecondBeginWithoutFrameBuffersDropsTheFirstRecords) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    attach(FrameBufferDataBuilder());
    // An empty block is valid, so this begin succeeds, yet it still has to release the levels of
    // the first one and remove its records.
    ASSERT_TRUE(run(stateBegin));
    EXPECT_EQ(shaderState("keloFBInfo"), nullptr);
    EXPECT_EQ(info(), 0u);
    EXPECT_TRUE(host().memory().liveBlocks().empty()) << host().memory().leakReport();
    EXPECT_TRUE(run(sampleBegin));
}

TEST_F(FrameBufferStateTest, NoRecordsAllocateNoLevels) {
    attach(FrameBufferDataBuilder());
    ASSERT_TRUE(run(stateBegin));
    EXPECT_TRUE(host().memory().liveBlocks().empty()) << host().memory().leakReport();
    EXPECT_EQ(info(), 0u);
    // Having no records is not a failure: the state itself exists, while no level block is
    // allocated for it.
    EXPECT_NE(shaderState("keloFBState"), nullptr);
    ASSERT_TRUE(run(stateEnd));
}

TEST_F(FrameBufferStateTest, TypeCountsOtherThan35AreReportedAndPaddedWithZeros) {
    struct Case {
        size_t counts;
        bool reported;
    };
    for (const Case& c : {Case{34, true}, Case{36, true}, Case{35, false}}) {
        SCOPED_TRACE(c.counts);
        clearMessages();
        FrameBufferDataBuilder data;
        data.add(PASS_BEAUTY, buffer("beauty").name);
        std::vector<miInteger> counts(c.counts, 0);
        // The one record is of type 0, so the counts add up whatever the length of the array, and
        // the length alone decides whether an error is reported.
        counts[0] = 1;
        data.typeCounts = counts;
        attach(data);
        ASSERT_TRUE(run(stateBegin));
        const std::vector<std::string> expected = {"keloFrameBufferState(): FrameBufferTypeCounts array does "
                                                   "not have the expected number of elements."};
        // A wrong length is reported but not refused: begin has succeeded, and the record is still
        // usable below.
        EXPECT_EQ(errors(), c.reported ? expected : std::vector<std::string>{});
        PassTypeTable* table = nullptr;
        EXPECT_EQ(info(&table), 1u);
        ASSERT_NE(table, nullptr);
        // With 34 counts the last type has no entry in the block, so its count must be filled in
        // as 0 instead of being read from beyond the array.
        EXPECT_EQ(table->types[PASS_BEAUTY_NO_SHADOW].count, 0);
        ASSERT_TRUE(run(stateEnd));
    }
}

TEST_F(FrameBufferStateTest, CountsThatDoNotAddUpLeaveTheStateWithoutPasses) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    data.add(PASS_BEAUTY, buffer("beauty2").name);
    std::vector<miInteger> counts(PASS_TYPE_COUNT, 0);
    // The counts claim one record while the block holds two. Begin still succeeds, but no passes
    // are reported, unlike a negative count, which makes begin fail.
    counts[PASS_BEAUTY] = 1;
    data.typeCounts = counts;
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    EXPECT_EQ(info(), 0u);
    ASSERT_TRUE(run(stateEnd));
}

// Blocks whose arrays would be read outside the block, or whose counts cannot
// describe records: the state gets no records and the error says why.
TEST_F(FrameBufferStateTest, UnsoundFrameBufferDataIsRefused) {
    struct Case {
        const char* what;
        size_t offset; // word of FrameBufferData to overwrite
        miInteger value;
        const char* error;
    };
    // Each row breaks one word of a sound block. The large values would overflow if index and size
    // were multiplied in 32 bits. In the last row the block holds 35 counts at its very end, so a
    // count of 36 reaches 4 bytes past it.
    const Case cases[] = {
        {"negative info count", offsetof(FrameBufferData, frameBufferInfoCount), -1,
         "keloFrameBufferState(): FrameBufferData frameBufferInfo array lies outside the block."},
        {"huge info count", offsetof(FrameBufferData, frameBufferInfoCount), 0x7FFFFFFF,
         "keloFrameBufferState(): FrameBufferData frameBufferInfo array lies outside the block."},
        {"huge info first index", offsetof(FrameBufferData, frameBufferInfoFirst), 0x7FFFFFF0,
         "keloFrameBufferState(): FrameBufferData frameBufferInfo array lies outside the block."},
        {"negative first index", offsetof(FrameBufferData, nonMaterialPassesFirst), -3,
         "keloFrameBufferState(): FrameBufferData nonMaterialPasses array lies outside the block."},
        {"too many non-material passes", offsetof(FrameBufferData, nonMaterialPassesCount), 1000,
         "keloFrameBufferState(): FrameBufferData nonMaterialPasses array lies outside the block."},
        {"type counts past the end", offsetof(FrameBufferData, frameBufferTypeCountsCount), 36,
         "keloFrameBufferState(): FrameBufferData FrameBufferTypeCounts array lies outside the block."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearMessages();
        FrameBufferDataBuilder data;
        data.add(PASS_BEAUTY, buffer("beauty").name);
        std::vector<unsigned char> block = data.bytes();
        // Patches the finished bytes, because the builder computes these words itself and would
        // give consistent ones.
        std::memcpy(block.data() + c.offset, &c.value, sizeof c.value);
        attach(block);
        EXPECT_FALSE(run(stateBegin));
        EXPECT_EQ(errors(), std::vector<std::string>{c.error});
        EXPECT_EQ(shaderState("keloFBInfo"), nullptr);
        EXPECT_EQ(info(), 0u);
        EXPECT_TRUE(run(stateEnd));
    }
}

TEST_F(FrameBufferStateTest, NegativeTypeCountsAreRefusedEvenWhenTheyAddUp) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    std::vector<miInteger> counts(PASS_TYPE_COUNT, 0);
    // The sum is 2 - 1 = 1, which matches the single record, so comparing the total alone would
    // let these counts through.
    counts[PASS_BEAUTY] = 2; // type 0 would claim a record that does not exist
    counts[PASS_DIFFUSE] = -1;
    data.typeCounts = counts;
    attach(data);
    EXPECT_FALSE(run(stateBegin));
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "keloFrameBufferState(): FrameBufferTypeCounts holds a negative count."});
    EXPECT_EQ(info(), 0u);
}

TEST_F(FrameBufferStateTest, ByteSwappedOrTruncatedBlocksAreRefused) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    std::vector<unsigned char> swapped = data.bytes();
    const miUint swappedMagic = 0x66754246;
    // Just the first word is replaced and the rest keeps its order, so the magic alone must lead
    // to the refusal.
    std::memcpy(swapped.data(), &swappedMagic, sizeof swappedMagic);
    attach(swapped);
    EXPECT_FALSE(run(stateBegin));
    EXPECT_EQ(errors(),
              std::vector<std::string>{"keloFrameBufferState(): FrameBufferData is stored byte-swapped."});

    clearMessages();
    std::vector<unsigned char> truncated = data.bytes();
    // Cuts into the 96-byte fixed part but leaves the magic intact, so the size has to be checked
    // before the later words are read.
    truncated.resize(40);
    attach(truncated);
    EXPECT_FALSE(run(stateBegin));
    EXPECT_EQ(errors(),
              std::vector<std::string>{"keloFrameBufferState(): FrameBufferData block is too small."});
}

TEST_F(FrameBufferStateTest, ChainsThatLoopOrLeaveTheUserDataEndWithoutRecords) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    const miUint other = 0x12345678;
    const miTag first = addUserData(other);
    const miTag second = addUserData(other, first);
    // Neither block holds frame-buffer data, so the search follows the links round the loop and
    // would never return unless it detected or limited this.
    item<miUserdata>(first).next = second; // first -> second -> first
    camera().userData = first;
    EXPECT_FALSE(run(stateBegin));

    // Now the chain leads to a string item, which must end the search instead of being read as
    // user data.
    item<miUserdata>(first).next = addString("not user data");
    EXPECT_FALSE(run(stateBegin));
    EXPECT_EQ(shaderState("keloFBInfo"), nullptr);
}

TEST_F(FrameBufferStateTest, FirstSampleAssignsSwitchesAndAppliesTheTypeRules) {
    struct Case {
        miInteger passType;
        miInteger includeShadows;
        miInteger compositeTransparency;
        miUint flags;
    };
    // The builder sorts records by pass type, so the rows must stay in ascending type order for
    // record k to belong to row k. The rows show the type overriding the request: a no-shadow type
    // drops includeShadows = 1, while the shadow type sets the flag although includeShadows is 0.
    const Case cases[] = {
        {PASS_BEAUTY, 0, 0, 0},
        {PASS_BEAUTY, 1, -1, FB_INCLUDE_SHADOWS | FB_COMPOSITE_TRANSPARENCY}, // -1 counts as set
        {PASS_AMBIENT_MATERIAL_COLOR, 0, 0, FB_ATTRIBUTE_PASS},
        {PASS_DIFFUSE_NO_SHADOW, 1, 0, 0},
        {PASS_SHADOW_LUMINANCE, 0, 0, FB_SHADOW_PASS | FB_INCLUDE_SHADOWS},
        {PASS_TRANSLUCENCE_NO_SHADOW, 1, 0, 0},
        {PASS_NORMAL, 0, 1, FB_ATTRIBUTE_PASS | FB_COMPOSITE_TRANSPARENCY},
        {PASS_BEAUTY_NO_SHADOW, 1, 0, 0},
    };
    FrameBufferDataBuilder data;
    for (const Case& c : cases) {
        // The reference points into the builder's vector, so it must be used before the next add,
        // which may move the elements.
        FrameBufferInfo& info = data.add(c.passType, anotherBuffer().name);
        info.includeShadows = c.includeShadows;
        info.compositeTransparency = c.compositeTransparency;
        info.reflectionLevelMin = 1;
        info.refractionLevelMax = 3;
        info.vectorSpace = 2;
    }
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    for (size_t k = 0; k < std::size(cases); ++k) {
        records()[k].flags = 0xFFFF0000u; // replaced, not or-ed
    }
    records()[0].flags = 0; // keep record 0 free of the suspended flag
    ASSERT_TRUE(run(sampleBegin));
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(records()[k].flags, cases[k].flags);
        // Buffers are registered in row order and their indices start at 1, which leaves 0 free to
        // mean that no buffer was found.
        EXPECT_EQ(records()[k].frameBufferIndex, static_cast<miUint>(k + 1));
        EXPECT_EQ(records()[k].reflectionLevelMin, 1);
        EXPECT_EQ(records()[k].refractionLevelMax, 3);
        EXPECT_EQ(records()[k].vectorSpace, 2);
    }
}

TEST_F(FrameBufferStateTest, NamesResolveAtTheFirstSampleWithPassOutputActive) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    // While pass output is inactive, sample begin must leave the names unresolved and keep the
    // mark, so that a later sample can still resolve them.
    setQueryAnswer(miQ_PASS_OUTPUT, miInteger{0});
    ASSERT_TRUE(run(sampleBegin));
    EXPECT_EQ(records()[0].frameBufferIndex, 0xFFFFFFFFu);
    queries().remove(miQ_PASS_OUTPUT);
    ASSERT_TRUE(run(sampleBegin));
    EXPECT_EQ(records()[0].frameBufferIndex, 1u);
}

TEST_F(FrameBufferStateTest, MissingOrUnknownNamesResolveToIndexZero) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    // A zero tag is the one case that reports an error; the unknown names below resolve to 0
    // silently.
    data.add(PASS_BEAUTY, 0);
    data.add(PASS_BEAUTY, addString("not a frame buffer"));
    // A known name that fills its string item without an end: read within the item, it names nothing.
    buffer("diffuse1");
    const miTag unterminated = host().database().create(miDB_STRING, 8);
    std::memcpy(host().database().data(unterminated), "diffuse1", 8);
    data.add(PASS_BEAUTY, unterminated);
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    ASSERT_TRUE(run(sampleBegin));
    EXPECT_EQ(errors(),
              std::vector<std::string>{"Missing frameBufferName parameter in frameBufferInfo record."});
    EXPECT_EQ(records()[1].frameBufferIndex, 0u);
    EXPECT_EQ(records()[2].frameBufferIndex, 0u);
    EXPECT_EQ(records()[3].frameBufferIndex, 0u);
    // The lookup pins the string item to read it and must release it again, also when the name
    // matches nothing.
    EXPECT_EQ(pins(unterminated), 0);
}

TEST_F(FrameBufferStateTest, SampleBeginClearsLevelZeroButItsValue) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    ASSERT_TRUE(run(sampleBegin));
    const miColor half{0.5f, 0.5f, 0.5f, 0.5f};
    // The members are value, passedValue, opacity and flags, in that order. All are set to
    // something other than zero, so the next sample begin shows which ones it clears.
    level0(0) = FrameBufferLevel{half, half, half, LEVEL_CLOSED};
    ASSERT_TRUE(run(sampleBegin));
    EXPECT_TRUE(sameColor(level0(0).value, half));
    EXPECT_TRUE(sameColor(level0(0).passedValue, {0, 0, 0, 0}));
    EXPECT_TRUE(sameColor(level0(0).opacity, {0, 0, 0, 0}));
    EXPECT_EQ(level0(0).flags, 0u);
}

TEST_F(FrameBufferStateTest, SampleEndWritesOnlyWhereTheSampleIsStillZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        miColor before;
        bool written;
    };
    // The test for zero is exact and covers all four channels: negative zero still counts as
    // empty, while a NaN or an alpha of 1e-30 counts as a value already written and is kept.
    const Case cases[] = {
        {"zero", {0, 0, 0, 0}, true},
        {"negative zeros", {-0.0f, -0.0f, -0.0f, -0.0f}, true},
        {"NaN alpha", {0, 0, 0, nan}, false},
        {"negative channel", {0, -1, 0, 0}, false},
        {"tiny alpha", {0, 0, 0, 1e-30f}, false},
    };
    FrameBufferDataBuilder data;
    std::vector<miUint> indices;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Buffer b = anotherBuffer();
        indices.push_back(b.index);
        data.add(PASS_BEAUTY, b.name);
    }
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    newSample();
    ASSERT_TRUE(run(sampleBegin));
    const miColor passed{0.25f, 0.5f, 0.75f, 1.0f};
    for (size_t k = 0; k < std::size(cases); ++k) {
        // Filled between sample begin and sample end, which is when other code could write to the
        // same buffers.
        putSample(indices[k], cases[k].before);
        level0(static_cast<miUint>(k)).passedValue = passed;
    }
    ASSERT_TRUE(run(sampleEnd));
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        const miColor after = frameBufferValue(indices[k]);
        if (cases[k].written) {
            EXPECT_TRUE(sameColor(after, passed));
        } else {
            // Compares bytes because the NaN row would never compare equal to itself.
            EXPECT_EQ(std::memcmp(&after, &cases[k].before, sizeof after), 0);
        }
    }
}

TEST_F(FrameBufferStateTest, AlphaBecomesOneExceptForVolumePasses) {
    struct Case {
        miInteger passType;
        float alpha;
        float written;
    };
    // A positive alpha such as 0.25 becomes 1, zero and negative alphas stay as they are, and the
    // volume types keep theirs. Rows must stay in ascending type order, as the builder sorts the
    // records and passed value k goes to record k.
    const Case cases[] = {
        {PASS_BEAUTY, 0.25f, 1.0f},         {PASS_BEAUTY, 0.0f, 0.0f},   {PASS_BEAUTY, -0.5f, -0.5f},
        {PASS_VOLUME_MODE_4, 0.25f, 0.25f}, {PASS_VOLUME, 0.25f, 0.25f}, {PASS_VOLUME_MODE_3, 0.25f, 0.25f},
        {PASS_REFLECTION, 0.25f, 1.0f},
    };
    FrameBufferDataBuilder data;
    for (const Case& c : cases) {
        data.add(c.passType, anotherBuffer().name);
    }
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    std::vector<miColor> passed;
    for (const Case& c : cases) {
        passed.push_back({0.5f, 0.5f, 0.5f, c.alpha});
    }
    sample(passed);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(frameBufferValue(records()[k].frameBufferIndex).a, cases[k].written);
    }
}

TEST_F(FrameBufferStateTest, SampleEndWritesOnlyAfterASuccessfulEyeRay) {
    FrameBufferDataBuilder data;
    const Buffer beauty = buffer("beauty");
    data.add(PASS_BEAUTY, beauty.name);
    attach(data);
    ASSERT_TRUE(run(stateBegin));

    // Names not resolved yet: nothing to write to.
    level0(0).passedValue = {1, 1, 1, 1};
    ASSERT_TRUE(run(sampleEnd));
    EXPECT_FALSE(renderContext()->sample.written(beauty.index));

    ASSERT_TRUE(run(sampleBegin));
    // Set again because the sample begin above cleared it.
    level0(0).passedValue = {1, 1, 1, 1};
    // Three sample ends follow, each with one condition broken: a failed eye ray, a ray that is
    // not an eye ray, and inactive pass output. The sample is not reset in between, so the single
    // check after them covers all three.
    ASSERT_TRUE(run(sampleEnd, miFALSE));
    state()->type = miRAY_TRANSPARENT;
    ASSERT_TRUE(run(sampleEnd));
    state()->type = miRAY_EYE;
    setQueryAnswer(miQ_PASS_OUTPUT, miInteger{0});
    ASSERT_TRUE(run(sampleEnd));
    EXPECT_FALSE(renderContext()->sample.written(beauty.index));

    queries().remove(miQ_PASS_OUTPUT);
    // The passed value has been waiting in level 0 all along, so this write shows that the
    // conditions, and not a missing value, held back the earlier ones.
    ASSERT_TRUE(run(sampleEnd));
    EXPECT_TRUE(sameColor(frameBufferValue(beauty.index), {1, 1, 1, 1}));
}

TEST_F(FrameBufferStateTest, OtherOpcodesAreRefused) {
    EXPECT_FALSE(run(9));
    EXPECT_EQ(messages(Channel::warning),
              std::vector<std::string>{"vorn_state(): Invoked with invalid opcode."});
}

TEST_F(FrameBufferStateTest, InitOutsideTheStateShaderCallIsReported) {
    // Creating it as a material shader runs its init outside a state shader call. The error is
    // reported, yet the shader is still created and has a tag.
    const miTag shader = createShader("keloFrameBufferState", nullptr, 0, {}, miCT_MATERIAL);
    EXPECT_NE(shader, 0u);
    EXPECT_EQ(errors(), std::vector<std::string>{"keloFrameBufferState(): Not invoked as state shader.\n"
                                                 "Could be a version mismatch. Re-export the .mi"});
    clearMessages();
    // The same shader created as a state shader reports nothing, so the message depends on how
    // init is invoked.
    createStateShader("keloFrameBufferState");
    EXPECT_TRUE(errors().empty());
}

TEST_F(FrameBufferStateTest, InfoReportsNothingWhileWritingIsSuspendedOrTheTableIsWrong) {
    FrameBufferDataBuilder data;
    data.add(PASS_BEAUTY, buffer("beauty").name);
    data.add(PASS_BEAUTY, buffer("beauty2").name);
    attach(data);
    ASSERT_TRUE(run(stateBegin));

    // The flag on record 0 speaks for all records: the count becomes 0 although there are two,
    // while the table and the records are still handed out.
    records()[0].flags |= FB_WRITING_SUSPENDED;
    PassTypeTable* table = nullptr;
    FrameBufferRecord* found = nullptr;
    EXPECT_EQ(info(&table, &found), 0u);
    EXPECT_NE(table, nullptr);
    EXPECT_EQ(found, records());
    records()[0].flags = 0;

    PassTypeTable shorter = *static_cast<PassTypeTable*>(shaderState("keloPassState"));
    // One byte short of the 280 expected, so the table must be rejected by its size before its
    // ranges are used. The copy was taken before the entry under this key is replaced.
    renderContext()->shaderState.set("keloPassState", &shorter, 279, 2);
    EXPECT_EQ(info(), 0u);

    setQueryAnswer(miQ_PASS_OUTPUT, miInteger{0});
    // Starts from a pointer that is not null, so the null below proves that the function itself
    // clears its outputs when pass output is inactive.
    table = reinterpret_cast<PassTypeTable*>(1);
    EXPECT_EQ(info(&table, &found), 0u);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(found, nullptr);
    queries().remove(miQ_PASS_OUTPUT);
    ASSERT_TRUE(run(stateEnd));
}

// The last type's range gives the record count (2 here); every other range
// must lie within it, also where a sum of first index and count would wrap.
TEST_F(FrameBufferStateTest, InfoReportsNothingWhenATypeRangeLiesOutsideTheRecords) {
    FrameBufferDataBuilder data;
    // Both records belong to the last type, whose range gives the record count, so the diffuse
    // range can be changed below without altering that count.
    data.add(PASS_BEAUTY_NO_SHADOW, buffer("beauty").name);
    data.add(PASS_BEAUTY_NO_SHADOW, buffer("beauty2").name);
    attach(data);
    ASSERT_TRUE(run(stateBegin));
    auto* table = static_cast<PassTypeTable*>(shaderState("keloPassState"));
    const PassTypeRange kept = table->types[PASS_DIFFUSE];
    struct Case {
        const char* what;
        PassTypeRange range; // {count, first}
        miUint expected;
    };
    // With 2 records, {2, 1} ends at 3 and is refused. In 32 bits 0x7FFFFFFF + 0x7FFFFFFF wraps to
    // -2, and -2 + 2 gives 0; both sums would pass a plain comparison with 2, so count and first
    // index have to be checked separately.
    const Case cases[] = {
        {"empty at the end", {0, 2}, 2},
        {"both records", {2, 0}, 2},
        {"negative count", {-1, 0}, 0},
        {"negative first index", {1, -1}, 0},
        {"ends beyond the records", {2, 1}, 0},
        {"huge first index and count", {0x7FFFFFFF, 0x7FFFFFFF}, 0},
        {"a negative count that wraps the end to zero", {-2, 2}, 0},
    };
    for (const Case& c : cases) {
        // Edits the stored table in place, so the next info call sees the range without another
        // state begin.
        table->types[PASS_DIFFUSE] = c.range;
        EXPECT_EQ(info(), c.expected) << c.what;
    }
    table->types[PASS_DIFFUSE] = kept;
}

TEST_F(FrameBufferStateTest, NonMaterialPassesResolveByTheirIndex) {
    FrameBufferDataBuilder data;
    const Buffer depth = buffer("depth");
    const Buffer normal = buffer("normal");
    data.nonMaterialPasses = {depth.name, normal.name};
    attach(data);
    // No state begin has run: the lookup works from the camera's block alone.
    auto index = LIBRARY_EXPORT(getNonMaterialPassFrameBufferIndex);
    EXPECT_EQ(index(state(), 0), depth.index);
    EXPECT_EQ(index(state(), 1), normal.index);
    // Index 2 is one past the last pass and -1 lies before the first; both give 0, the index that
    // stands for no buffer.
    EXPECT_EQ(index(state(), 2), 0u);
    EXPECT_EQ(index(state(), -1), 0u);
    EXPECT_EQ(LIBRARY_EXPORT(getNamedFrameBufferID)(state(), 0), 0u);
}

TEST_F(FrameBufferStateTest, FrameBufferInitSeedsItsPassAtSampleBegin) {
    FrameBufferDataBuilder data;
    const Buffer coverage = buffer("coverage");
    data.nonMaterialPasses = {coverage.name};
    attach(data);
    const miTag init =
        createStateShader("keloFrameBufferInit", FrameBufferInitParameters{0, {0.5f, 0, 0, 1}});
    // The connected green differs from the red stored in the parameters, so the value found in the
    // buffer shows that the connection was evaluated.
    connectValue(init, offsetof(FrameBufferInitParameters, color), miColor{0, 0.25f, 0, 1});

    // These opcodes are accepted but must not write; the seed belongs to sample begin alone.
    for (miInteger op : {stateBegin, stateEnd, sampleEnd}) {
        EXPECT_TRUE(callStateShader(init, op));
    }
    EXPECT_FALSE(renderContext()->sample.written(coverage.index));
    EXPECT_TRUE(callStateShader(init, sampleBegin));
    EXPECT_TRUE(sameColor(frameBufferValue(coverage.index), {0, 0.25f, 0, 1}));

    // Clears the earlier write, which would otherwise make the check below fail.
    newSample();
    // The block has one pass, at index 0. An index outside it is not an error: the call succeeds
    // and writes nothing.
    parameters<FrameBufferInitParameters>(init).nonMaterialPass = 1; // no such pass
    EXPECT_TRUE(callStateShader(init, sampleBegin));
    EXPECT_FALSE(renderContext()->sample.written(coverage.index));

    EXPECT_FALSE(callStateShader(init, 7));
    EXPECT_EQ(messages(Channel::warning),
              std::vector<std::string>{"keloFrameBufferInit(): Invoked with invalid opcode."});
}

TEST_F(FrameBufferStateTest, PassMaskPositions) {
    struct Case {
        int p;
        const char* mask;
        bool set;
    };
    // The mask reads as hexadecimal digits of four positions each, first digit first and lowest
    // bit first. Position 7 in "0F" is bit 3 of the second digit, so it is set; position 4 is set
    // in "01" but not in "10". "a" is binary 1010, so positions 1 and 3 are set and 0 is not. A
    // null mask admits every position from 0 up, an empty one admits none, and positions past the
    // end are not set.
    const Case cases[] = {
        {5, "2", false},  {1, "2", true},  {3, nullptr, true}, {0, nullptr, true}, {-1, nullptr, false},
        {-1, "F", false}, {3, "a", true},  {3, "A", true},     {1, "a", true},     {0, "A", false},
        {7, "0F", true},  {4, "01", true}, {4, "10", false},   {0, "", false},     {400, "F", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LIBRARY_EXPORT(contributesToPass)(c.p, c.mask), c.set)
            << c.p << " in " << (c.mask ? c.mask : "(null)");
    }
}

} // namespace
