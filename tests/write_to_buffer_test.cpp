// The frame-buffer utility shaders on a render state with a beauty record, two
// custom buffers and a beauty-without-shadow record: the write-to-buffer
// shaders (modes, the mode-2 guard, buffer indices, the write rule and the
// label arithmetic) and the lens shader.
#include "frame_buffer_data_builder.h"
#include "host_test.h"
#include "shader_declarations.h"
#include "shaders/keloWriteToFrameBuffer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using vorn::test::FrameBufferDataBuilder;
using vorn::test::TraceAnswer;

// Compares exactly and includes alpha, so it suits colours that are copied or left alone. Results
// of arithmetic that rounds need a tolerance instead.
bool sameColor(const miColor& a, const miColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Differs from the pass-through colour and from the colour written, so a result that still equals
// it was not touched by the shader.
constexpr miColor resultSentinel{0.125f, 0.25f, 0.375f, 0.5f};
constexpr miColor passThrough{1.0f, 0.0f, 1.0f, 1.0f};
// The starting content of a level is not zero, so adding, multiplying and replacing give different
// results, and a write that clears a level is noticed too.
constexpr miColor levelStart{0.5f, 0.5f, 0.5f, 0.5f};

// Records: 0 beauty, 1 and 2 the custom buffers, 3 beauty without shadows.
constexpr miUint beautyRecord = 0;
// The record indices follow the order in which SetUp adds the buffers, and recordCount must equal
// their number. A buffer added there means changing these constants as well.
constexpr miUint firstCustomRecord = 1;
constexpr miUint beautyNoShadowRecord = 3;
constexpr miUint recordCount = 4;

class FrameBufferUtilityTest : public vorn::test::HostTest {
  protected:
    // The order matters: the buffers and the camera's data block must exist before the state
    // shader's STATE_INIT, and the sample has to be started before SAMPLE_INIT. The levels are
    // overwritten last, so that no value from the initialisation shows in a test.
    void SetUp() override {
        HostTest::SetUp();
        FrameBufferDataBuilder data;
        for (const auto& [type, name] : {std::pair{PASS_BEAUTY, "beauty"},
                                         {PASS_CUSTOM, "customA"},
                                         {PASS_CUSTOM, "customB"},
                                         {PASS_BEAUTY_NO_SHADOW, "beautyNoShadow"}}) {
            // The host's buffer and the entry in the data block are added in the same pass of the
            // loop, which keeps both lists in one order.
            addFrameBuffer(name);
            data.add(type, addString(name));
        }
        const std::vector<unsigned char> block = data.bytes();
        camera().userData = addUserData(static_cast<const void*>(block.data()), block.size());
        stateShader_ = createStateShader("keloFrameBufferState");
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_STATE_INIT));
        newSample();
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_SAMPLE_INIT));
        for (miUint k = 0; k < recordCount; ++k) {
            // Only depth 0 is given the starting colour; a test that looks at deeper levels sets
            // them itself. The passed values and flags begin at zero, on which the lens tests
            // rely.
            level(k) = FrameBufferLevel{levelStart, {}, {}, 0};
        }
    }

    void TearDown() override {
        // Undoes SetUp in reverse: the state shader is told to exit while the host it runs on is
        // still there.
        callStateShader(stateShader_, miSHADERSTATE_STATE_EXIT);
        HostTest::TearDown();
    }

    // Fetches the shader state anew on each call and does not check it, so it may be used only
    // after STATE_INIT has succeeded.
    FrameBufferRecord* records() { return static_cast<FrameBufferRecord*>(shaderState("keloFBInfo")); }
    FrameBufferLevel& level(miUint record, int depth = 0) { return records()[record].levels[depth]; }
    // Counts among the custom buffers as the shaders' buffer index does: custom(1) is record 2.
    FrameBufferLevel& custom(miUint index, int depth = 0) { return level(firstCustomRecord + index, depth); }

    // What a shading engine does around its extra shaders.
    void setOnEveryRecord(miUint flag, bool on) {
        for (miUint k = 0; k < recordCount; ++k) {
            // Only the bits of the given flag change; the others of each record stay as they were.
            records()[k].flags = on ? records()[k].flags | flag : records()[k].flags & ~flag;
        }
    }

    static WriteToFrameBufferParameters common(miInteger writeMode, miInteger bufferIndex = 0,
                                               miInteger operation = 3, miScalar factor = 1.0f) {
        // The members are filled in the order of the struct, which is not the order of the
        // arguments: the write mode comes first in the call and third here. By default the value
        // goes to custom buffer 0 with operation 3, which replaces what is there.
        return {bufferIndex, operation, writeMode, factor, passThrough};
    }
    static WriteToColorBufferParameters colorBlock(const WriteToFrameBufferParameters& words) {
        // The colour's own alpha of 0.9 differs on purpose from the separate alpha of 0.5. The
        // expected writtenColor has 0.5, so a shader that took the wrong one would fail.
        return {words, {0.2f, 0.4f, 0.6f, 0.9f}, 0.5f};
    }
    static constexpr miColor writtenColor{0.2f, 0.4f, 0.6f, 0.5f};

    // Runs the shader; answers whether it passed its colour through.
    bool runPassingThrough(miTag shader) {
        // The result starts as the sentinel, so there are two allowed outcomes: still the
        // sentinel, or the pass-through colour. Anything else is reported here, whichever test
        // made the call.
        miColor result = resultSentinel;
        EXPECT_TRUE(call(shader, &result));
        EXPECT_TRUE(sameColor(result, resultSentinel) || sameColor(result, passThrough));
        return sameColor(result, passThrough);
    }

    // A label is stored as the bits of a 32-bit integer in the red channel. The bits are copied
    // because reading the float through an integer pointer breaks the aliasing rules, and
    // converting the float's value would give another number.
    static std::int32_t label(const FrameBufferLevel& at) {
        std::int32_t bits = 0;
        std::memcpy(&bits, &at.value.r, sizeof bits);
        return bits;
    }
    static void setLabel(FrameBufferLevel& at, std::int32_t value) {
        std::memcpy(&at.value.r, &value, sizeof value);
    }

  private:
    miTag stateShader_ = 0;
};

using WriteToBufferTest = FrameBufferUtilityTest;

// The modes differ in when they write and in what they return. Mode 2 writes only while the
// records are marked FB_WRITES_SKIPPED and leaves the result alone, whereas modes 1 and 5 write in
// any step and pass their colour through.
TEST_F(WriteToBufferTest, WriteModes) {
    struct Case {
        const char* what;
        miInteger writeMode;
        bool extraShaderStep;
        bool otherModeTwoWrite;
        bool writes;
        bool passesThrough;
    };
    const Case cases[] = {
        {"mode 0", 0, false, false, false, false},
        {"mode 0 in the extra-shader step", 0, true, false, false, false},
        {"mode 1", 1, false, false, true, true},
        {"mode 1 in the extra-shader step", 1, true, false, true, true},
        {"mode 2 in a material's own evaluation", 2, false, false, false, false},
        {"mode 2 in the extra-shader step", 2, true, false, true, false},
        {"mode 2 during another mode-2 write", 2, true, true, false, false},
        {"any other mode writes whenever evaluated", 5, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const miTag shader = createShader("keloVornWriteToColorBuffer", colorBlock(common(c.writeMode)));
        custom(0).value = levelStart;
        setOnEveryRecord(FB_WRITES_SKIPPED, c.extraShaderStep);
        // The guard is kept on record 0 alone. It is set or cleared for each case, so that no case
        // inherits it from the one before.
        records()[0].flags = c.otherModeTwoWrite ? records()[0].flags | FB_WRITE_TO_BUFFER_GUARD
                                                 : records()[0].flags & ~miUint{FB_WRITE_TO_BUFFER_GUARD};

        EXPECT_EQ(runPassingThrough(shader), c.passesThrough);
        EXPECT_TRUE(sameColor(custom(0).value, c.writes ? writtenColor : levelStart));
        // The shader must leave the flags as it found them. A skipped flag lost here would change
        // how later shaders of the same step write, and a guard left up would block the next
        // mode-2 write.
        for (miUint k = 0; k < recordCount; ++k) {
            EXPECT_EQ((records()[k].flags & FB_WRITES_SKIPPED) != 0, c.extraShaderStep) << "record " << k;
        }
        EXPECT_EQ((records()[0].flags & FB_WRITE_TO_BUFFER_GUARD) != 0, c.otherModeTwoWrite);
        EXPECT_TRUE(sameColor(custom(1).value, levelStart));
    }
}

// The outer shader raises the guard while it evaluates its colour, so the connected inner one sees
// a mode-2 write in progress and does nothing. As the inner result stays untouched, the outer
// writes black with its own alpha of 0.5.
TEST_F(WriteToBufferTest, AModeTwoShaderEvaluatedForTheValueOfAnotherWritesNothing) {
    const miTag inner = createShader("keloVornWriteToColorBuffer", colorBlock(common(2, 1)));
    const miTag outer = createShader("keloVornWriteToColorBuffer", colorBlock(common(2, 0)));
    connect(outer, offsetof(WriteToColorBufferParameters, colorValue), inner);
    // Mode 2 writes only in this step; without the flag the outer shader would write nothing
    // either.
    setOnEveryRecord(FB_WRITES_SKIPPED, true);

    EXPECT_FALSE(runPassingThrough(outer));
    EXPECT_EQ(evaluations(outer, offsetof(WriteToColorBufferParameters, colorValue)), 1);
    EXPECT_TRUE(sameColor(custom(1).value, levelStart)) << "the inner shader wrote";
    EXPECT_TRUE(sameColor(custom(0).value, {0.0f, 0.0f, 0.0f, 0.5f})) << "the inner result is left alone";
    // The guard must be down again after the outer write, or the following mode-2 shader would be
    // silenced.
    EXPECT_EQ(records()[0].flags & FB_WRITE_TO_BUFFER_GUARD, 0u);
}

// The index counts custom buffers and not records: 1 means record 2. Index 2 writes nothing
// although a record 3 exists, since that one is no custom buffer. An index out of range drops the
// write but not the pass-through.
TEST_F(WriteToBufferTest, BufferIndexChoosesAmongTheCustomBuffers) {
    struct Case {
        miInteger bufferIndex;
        int writtenBuffer; // -1: none
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.bufferIndex);
        const miTag shader = createShader("keloVornWriteToColorBuffer", colorBlock(common(1, c.bufferIndex)));
        custom(0).value = levelStart;
        custom(1).value = levelStart;
        EXPECT_TRUE(runPassingThrough(shader));
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(sameColor(custom(k).value, k == c.writtenBuffer ? writtenColor : levelStart)) << k;
        }
        EXPECT_TRUE(sameColor(level(beautyRecord).value, levelStart));
        EXPECT_TRUE(sameColor(level(beautyNoShadowRecord).value, levelStart));
    }
}

TEST_F(WriteToBufferTest, WithoutRecordsNothingHappens) {
    const miTag shader = createShader("keloVornWriteToColorBuffer", colorBlock(common(1)));
    // An answer of 0 tells the shader that there are no records. The test still reaches them
    // through the shader state, which lets it check that they did not change. Even mode 1 then
    // returns without setting its result.
    setQueryAnswer(miQ_PASS_OUTPUT, miInteger{0});
    EXPECT_FALSE(runPassingThrough(shader));
    EXPECT_TRUE(sameColor(custom(0).value, levelStart));
}

TEST_F(WriteToBufferTest, OperationsAndFactorOnEachValueKind) {
    struct Case {
        miInteger operation;
        miColor color;  // of (0.1, 0.2, 0.3) with alpha 0.4, factor 2
        miColor vector; // of (1, 2, 3), factor 2
        miColor depth;  // of 4, factor 2
    };
    const Case cases[] = {
        {0, levelStart, levelStart, levelStart},
        {1, {0.7f, 0.9f, 1.1f, 1.3f}, {2.5f, 4.5f, 6.5f, 0.5f}, {8.5f, 0.5f, 0.5f, 0.5f}},
        {2, {0.1f, 0.2f, 0.3f, 0.4f}, {1.0f, 2.0f, 3.0f, 0.5f}, {4.0f, 0.5f, 0.5f, 0.5f}},
        {3, {0.2f, 0.4f, 0.6f, 0.8f}, {2.0f, 4.0f, 6.0f, 0.5f}, {8.0f, 0.5f, 0.5f, 0.5f}},
        {9, {0.7f, 0.9f, 1.1f, 1.3f}, {2.5f, 4.5f, 6.5f, 0.5f}, {8.5f, 0.5f, 0.5f, 0.5f}},
    };
    // Sums such as 0.5 + 0.1 * 2 are not exact in a float, so this test compares with a tolerance.
    auto expectNear = [](const miColor& actual, const miColor& expected) {
        EXPECT_NEAR(actual.r, expected.r, 1e-6f);
        EXPECT_NEAR(actual.g, expected.g, 1e-6f);
        EXPECT_NEAR(actual.b, expected.b, 1e-6f);
        EXPECT_NEAR(actual.a, expected.a, 1e-6f);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const WriteToFrameBufferParameters words = common(1, 0, c.operation, 2.0f);
        // The 7 in the colour's alpha must not turn up anywhere: the separate alpha of 0.4 takes
        // its place, also under the factor, which makes it 0.8.
        const WriteToColorBufferParameters color{words, {0.1f, 0.2f, 0.3f, 7.0f}, 0.4f};
        const WriteToVectorBufferParameters vector{words, {1.0f, 2.0f, 3.0f}};
        const WriteToDepthBufferParameters depth{words, 4.0f};

        custom(0).value = levelStart;
        runPassingThrough(createShader("keloVornWriteToColorBuffer", color));
        expectNear(custom(0).value, c.color);
        custom(0).value = levelStart;
        runPassingThrough(createShader("keloVornWriteToVectorBuffer", vector));
        expectNear(custom(0).value, c.vector);
        custom(0).value = levelStart;
        runPassingThrough(createShader("keloVornWriteToDepthBuffer", depth));
        expectNear(custom(0).value, c.depth);
    }
}

// The label is multiplied by the factor, rounded, and only then combined with the stored integer.
// For 5 * 0.5 = 2.5 the answer 3 tells rounding away from zero from rounding to even, which would
// give 2. A product such as 7e10 is held at the integer limits.
TEST_F(WriteToBufferTest, LabelsAreRoundedAndCombinedAsIntegers) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* what;
        miInteger label;
        miScalar factor;
        miInteger operation;
        std::int32_t current;
        std::int32_t expected;
    };
    // Combining wraps where the conversion saturates: the largest integer plus 1 becomes the
    // smallest, and 65536 * 65536 = 2^32 keeps 0 in its low 32 bits. A factor that is not a number
    // yields the label 0, which then replaces the stored 5.
    const Case cases[] = {
        {"1.5 rounds away from zero", 3, 0.5f, 3, 0, 2},
        {"-1.5 rounds away from zero", -3, 0.5f, 3, 0, -2},
        {"2.5 rounds up", 5, 0.5f, 3, 0, 3},
        {"too large saturates", 7, 1e10f, 3, 0, most},
        {"too small saturates", -7, 1e10f, 3, 0, least},
        {"not a number gives 0", 7, std::nanf(""), 3, 5, 0},
        {"integer add", 2, 1.0f, 1, 40, 42},
        {"add wraps around", 1, 1.0f, 1, most, least},
        {"integer multiply", 7, 1.0f, 2, 6, 42},
        {"multiply wraps around", 65536, 1.0f, 2, 65536, 0},
        {"operation 0 writes nothing", 7, 1.0f, 0, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const miTag shader =
            createShader("keloVornWriteToLabelBuffer",
                         WriteToLabelBufferParameters{common(1, 1, c.operation, c.factor), c.label});
        // The whole level is reset before the label bits go into red, so the check on green at the
        // end shows that a label write keeps to its one channel.
        custom(1).value = levelStart;
        setLabel(custom(1), c.current);
        runPassingThrough(shader);
        EXPECT_EQ(label(custom(1)), c.expected);
        EXPECT_EQ(custom(1).value.g, 0.5f);
    }
}

TEST_F(WriteToBufferTest, TheWriteReachesTheCurrentDepthUnlessClosedOrEnvironment) {
    const miTag color = createShader("keloVornWriteToColorBuffer", colorBlock(common(1)));
    const miTag labels =
        createShader("keloVornWriteToLabelBuffer", WriteToLabelBufferParameters{common(1, 1), 9});
    // Resets the values of two depths but not their flags, so a level closed in one part stays
    // closed in the next.
    auto reset = [&] {
        for (int depth = 0; depth < 2; ++depth) {
            custom(0, depth).value = levelStart;
            custom(1, depth).value = levelStart;
        }
    };

    reset();
    // The reflection level picks the depth to write to. Each shader must reach level 1 of its own
    // buffer and leave level 0 alone.
    state()->reflectionLevel = 1;
    runPassingThrough(color);
    runPassingThrough(labels);
    EXPECT_TRUE(sameColor(custom(0, 1).value, writtenColor));
    EXPECT_EQ(label(custom(1, 1)), 9);
    EXPECT_TRUE(sameColor(custom(0).value, levelStart));
    EXPECT_TRUE(sameColor(custom(1).value, levelStart));

    reset();
    custom(0, 1).flags = LEVEL_CLOSED;
    custom(1, 1).flags = LEVEL_CLOSED;
    runPassingThrough(color);
    runPassingThrough(labels);
    EXPECT_TRUE(sameColor(custom(0, 1).value, levelStart)) << "closed level";
    EXPECT_TRUE(sameColor(custom(1, 1).value, levelStart)) << "closed level";

    reset();
    // Back to depth 0, whose levels were not closed above, so the environment ray type is the only
    // thing left that can stop the writes.
    state()->reflectionLevel = 0;
    state()->type = miRAY_ENVIRONMENT;
    runPassingThrough(color);
    runPassingThrough(labels);
    EXPECT_TRUE(sameColor(custom(0).value, levelStart)) << "environment ray";
    EXPECT_TRUE(sameColor(custom(1).value, levelStart)) << "environment ray";
}

using FrameBufferLensTest = FrameBufferUtilityTest;

// The queued answer names no instance, which the lens takes as a miss. No geometry has then handed
// a colour to the records, so the lens stores the traced one as the passed value of the two beauty
// records, and the custom buffers stay at zero.
TEST_F(FrameBufferLensTest, AMissHandsTheTracedColourToTheBeautyPasses) {
    const miTag lens = createShader("keloFrameBufferLens", nullptr, 0);
    const miColor background{0.1f, 0.2f, 0.3f, 1.0f};
    // Already of unit length, as 0.36 + 0.64 = 1, and unlike a default direction, so the check on
    // the child state shows that this one was used.
    state()->dir = {0.0f, 0.6f, -0.8f};
    tracing().queueTrace(TraceAnswer{background});

    miColor result{};
    EXPECT_TRUE(call(lens, &result));
    EXPECT_TRUE(sameColor(result, background));
    EXPECT_EQ(state()->child->dir.y, 0.6f) << "traced along the state's direction";
    EXPECT_TRUE(sameColor(level(beautyRecord).passedValue, background));
    EXPECT_TRUE(sameColor(level(beautyNoShadowRecord).passedValue, background));
    EXPECT_TRUE(sameColor(custom(0).passedValue, {0.0f, 0.0f, 0.0f, 0.0f}));
}

// In these cases the trace is still made and its success returned, but no passed value may be
// stored: the ray hit an instance, the trace failed, or there are no records.
TEST_F(FrameBufferLensTest, OtherwiseItOnlyTraces) {
    const miTag lens = createShader("keloFrameBufferLens", nullptr, 0);
    const miTag hitInstance = addInstance(addItem<miObject>(miDB_OBJECT));
    struct Case {
        const char* what;
        TraceAnswer answer;
        miInteger passOutput;
        bool traced;
    };
    TraceAnswer hit{{0.5f, 0.5f, 0.5f, 1.0f}};
    hit.instance = hitInstance;
    TraceAnswer failed{{0.5f, 0.5f, 0.5f, 1.0f}};
    // The answer still carries a colour, so a lens that looked only at the colour and not at the
    // success of the trace would be caught.
    failed.success = miFALSE;
    const Case cases[] = {
        {"the eye ray hit an instance", hit, 1, true},
        {"the trace failed", failed, 1, false},
        {"no records", TraceAnswer{{0.5f, 0.5f, 0.5f, 1.0f}}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setQueryAnswer(miQ_PASS_OUTPUT, c.passOutput);
        // Cleared before each case, so that an instance can come only from the queued answer and
        // not from an earlier turn of the loop.
        state()->instance = 0;
        tracing().queueTrace(c.answer);
        miColor result{};
        EXPECT_EQ(call(lens, &result), c.traced);
        // An empty queue proves that the lens traced in each case, also without records.
        EXPECT_EQ(tracing().pendingTraces(), 0u);
        // SetUp left this value at zero and no case may change it, so it need not be reset between
        // the cases.
        EXPECT_TRUE(sameColor(level(beautyRecord).passedValue, {0.0f, 0.0f, 0.0f, 0.0f}));
    }
}

} // namespace
