// The colour-operation template with computations of the tests' own (probe
// shaders): the three frame-buffer modes at the current trace depth, inputs
// whose shaders write passes, parameters read with pass writes suspended, and
// calls that must leave the frame buffers alone.
#include "frame_buffer_data_builder.h"
#include "framework/keloColorOperationShader.h"
#include "host_test.h"
#include "probe_shaders.h"

#include <string>
#include <vector>

namespace {

using vorn::test::FrameBufferDataBuilder;

// The parameters at the start of every operation block. The defaults write with factor 1 and use
// mode 0, which leaves the frame buffers alone; a block that opens with {} takes them.
struct Head {
    miInteger writeOperation = 1;
    miInteger writeFlags = 0;
    miScalar writeFactor = 1.0f;
    miInteger frameBufferMode = 0;
};

// The blocks are handed over as parameter memory, and connect() addresses a parameter by its
// offsetof, so member order and types have to match what the probe shader reads.
struct ClampBlock {
    Head head;
    miColor input;
    miColor minimum;
    miColor maximum;
};

struct LuminanceBlock {
    Head head;
    miColor input;
};

struct VectorBlock {
    Head head;
    miVector input;
};

// The two switches end the loop differently. stopAfterFirst ends it after the first input, while
// refuseFirstCompute makes the first compute return false, which only the layered form treats as
// an end.
struct SumBlock {
    Head head;
    miColor first;
    miColor second;
    miInteger stopAfterFirst;
    miInteger refuseFirstCompute;
};

// Has no frame-buffer mode, so it cannot start with Head, and operation() does not accept it.
struct PassWriterBlock {
    miInteger writeOperation;
    miInteger writeFlags;
    miScalar writeFactor;
    miColor value;
};

// Compares exactly, without tolerance, so an expected value must be the very float that the shader
// computes.
bool same(const miColor& a, const miColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string text(const miColor& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

constexpr miColor black{0, 0, 0, 0};
// Against the range 0.2 to 0.6 this covers each case: 0.9 and 1 are cut to 0.6, 0.05 is raised to
// 0.2 and 0.5 passes unchanged.
constexpr miColor bright{0.9f, 0.05f, 0.5f, 1.0f};

class ColorOperationTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        host().setLibrary(&probeShaders());
    }

    void TearDown() override {
        // Zero means there is nothing to exit. A test that exits the state shader itself resets
        // the tag to 0, so that it is not exited twice. The exit call needs the host, so it
        // precedes the base TearDown.
        if (stateShader != 0) {
            callStateShader(stateShader, miSHADERSTATE_STATE_EXIT);
        }
        HostTest::TearDown();
    }

    // Records of the pass types, in this order, and a sample begun.
    void prepareRecords(const std::vector<miInteger>& passTypes) {
        // Record k belongs to passTypes[k] and to the buffer named "buffer" plus k, which is why
        // tests can address records by their position in the list.
        FrameBufferDataBuilder data;
        for (size_t k = 0; k < passTypes.size(); ++k) {
            const std::string name = "buffer" + std::to_string(k);
            addFrameBuffer(name.c_str());
            data.add(passTypes[k], addString(name.c_str()));
        }
        const std::vector<unsigned char> block = data.bytes();
        // The order matters: the camera's data has to be in place before the state shader's init,
        // and a sample has to begin before the records are used.
        camera().userData = addUserData(static_cast<const void*>(block.data()), block.size());
        stateShader = createStateShader("keloFrameBufferState");
        ASSERT_TRUE(callStateShader(stateShader, miSHADERSTATE_STATE_INIT));
        ASSERT_TRUE(callStateShader(stateShader, miSHADERSTATE_SAMPLE_INIT));
        ASSERT_NE(records(), nullptr);
    }

    // Fetched anew on each use, so it follows a repeated prepareRecords. Valid only after
    // prepareRecords has run.
    FrameBufferRecord* records() { return static_cast<FrameBufferRecord*>(shaderState("keloFBInfo")); }
    // The depth is the trace depth: a state with reflectionLevel 1 works on levels[1], the default
    // on levels[0].
    FrameBufferLevel& level(miUint k, int depth = 0) { return records()[k].levels[depth]; }

    miTag passWriter(const miColor& value) {
        return createShader("probePassWriter", PassWriterBlock{1, 0, 1, value});
    }

    template <typename Block> miTag operation(const char* name, Block block, miInteger mode) {
        // The block is taken by value, so setting the mode leaves shared constants such as
        // clampToRange untouched.
        block.head.frameBufferMode = mode;
        return createShader(name, block);
    }

    miTag stateShader = 0;
};

// The minimum is above zero on purpose: black clamps to 0.2, so a record shows whether the
// operation ran on it even if nothing was written there.
const ClampBlock clampToRange{{}, {0, 0, 0, 0}, {0.2f, 0.2f, 0.2f, 0.2f}, {0.6f, 0.6f, 0.6f, 0.6f}};

TEST_F(ColorOperationTest, ApplyModeRunsTheOperationOnWhatTheInputWrote) {
    prepareRecords({PASS_BEAUTY, PASS_DIFFUSE, PASS_SPECULAR});
    // Set beforehand to prove that apply mode replaces the opacity too; all three records must end
    // with black.
    level(0).opacity = {1, 1, 1, 1};
    level(2).value = {0.4f, 0.4f, 0.4f, 0.4f}; // the input writes nothing here
    const miTag clamp = operation("probeClamp", clampToRange, 1);
    connect(clamp, offsetof(ClampBlock, input), passWriter(bright));

    miColor result{};
    ASSERT_TRUE(call(clamp, &result));
    const miColor clamped{0.6f, 0.2f, 0.5f, 0.6f};
    EXPECT_TRUE(same(result, clamped)) << text(result);
    // The beauty and diffuse records took the input's colour, so they hold the same clamped colour
    // as the result.
    for (miUint k : {0U, 1U}) {
        EXPECT_TRUE(same(level(k).value, clamped)) << k << ": " << text(level(k).value);
    }
    // A record the input left alone becomes the operation applied to black.
    EXPECT_TRUE(same(level(2).value, clampToRange.minimum)) << text(level(2).value);
    for (miUint k : {0U, 1U, 2U}) {
        EXPECT_TRUE(same(level(k).opacity, black)) << k;
    }
}

TEST_F(ColorOperationTest, ApplyModeCombinesInputsPerFrameBuffer) {
    prepareRecords({PASS_BEAUTY, PASS_SPECULAR});
    const miTag sum = operation("probeSum", SumBlock{{}, black, black, 0, 0}, 1);
    connect(sum, offsetof(SumBlock, first), passWriter({0.1f, 0.2f, 0.3f, 0.4f}));
    connect(sum, offsetof(SumBlock, second), passWriter({0.5f, 0.5f, 0.5f, 0.5f}));

    miColor result{};
    ASSERT_TRUE(call(sum, &result));
    EXPECT_TRUE(same(result, {0.6f, 0.7f, 0.8f, 0.9f})) << text(result);
    // Each input's pass value is taken on its own, with the opacity it carries.
    EXPECT_TRUE(same(level(0).value, {0.6f, 0.7f, 0.8f, 0.9f})) << text(level(0).value);
    EXPECT_TRUE(same(level(0).opacity, {1, 1, 1, 1})) << text(level(0).opacity);
    // Neither input writes the specular pass, so its sum is 0 + 0, while its opacity still becomes
    // 1.
    EXPECT_TRUE(same(level(1).value, black));
    EXPECT_TRUE(same(level(1).opacity, {1, 1, 1, 1}));
}

TEST_F(ColorOperationTest, AnInputThatEndsTheLoopSkipsTheRest) {
    prepareRecords({PASS_BEAUTY});
    // The first switch is on. The second input must not even be evaluated, since evaluating it
    // would already run its shader and its pass writes.
    const miTag sum = operation("probeSum", SumBlock{{}, black, black, 1, 0}, 1);
    const miTag second = passWriter({0.5f, 0.5f, 0.5f, 0.5f});
    connect(sum, offsetof(SumBlock, first), passWriter({0.1f, 0.2f, 0.3f, 0.4f}));
    connect(sum, offsetof(SumBlock, second), second);

    miColor result{};
    ASSERT_TRUE(call(sum, &result));
    EXPECT_EQ(evaluations(sum, offsetof(SumBlock, second)), 0);
    EXPECT_TRUE(same(result, {0.1f, 0.2f, 0.3f, 0.4f})) << text(result);
    EXPECT_TRUE(same(level(0).value, {0.1f, 0.2f, 0.3f, 0.4f})) << text(level(0).value);
}

TEST_F(ColorOperationTest, AFalseComputeEndsTheLoopOnlyForTheLayeredForm) {
    struct Case {
        const char* shader;
        miInteger mode;
        bool secondEvaluated;
    };
    // A refused first compute still keeps what it added: the layered form ends with 0.1 in red,
    // and the plain form goes on to 0.1 + 0.5 = 0.6. Modes 0 and 1 must agree on this.
    const Case cases[] = {{"probeSum", 0, true},
                          {"probeSum", 1, true},
                          {"probeLayeredSum", 0, false},
                          {"probeLayeredSum", 1, false}};
    for (const Case& c : cases) {
        prepareRecords({PASS_BEAUTY});
        const miTag sum = operation(c.shader, SumBlock{{}, black, black, 0, 1}, c.mode);
        connect(sum, offsetof(SumBlock, first), passWriter({0.1f, 0.2f, 0.3f, 0.4f}));
        connect(sum, offsetof(SumBlock, second), passWriter({0.5f, 0.5f, 0.5f, 0.5f}));
        miColor result{};
        ASSERT_TRUE(call(sum, &result));
        EXPECT_EQ(evaluations(sum, offsetof(SumBlock, second)), c.secondEvaluated ? 1 : 0)
            << c.shader << " mode " << c.mode;
        const miColor expected =
            c.secondEvaluated ? miColor{0.6f, 0.7f, 0.8f, 0.9f} : miColor{0.1f, 0.2f, 0.3f, 0.4f};
        EXPECT_TRUE(same(result, expected)) << c.shader << " mode " << c.mode << " " << text(result);
    }
}

TEST_F(ColorOperationTest, ApplyModeBeyondTheStackWorkRecords) {
    // One beauty and 39 diffuse records, all of them types that the input writes, so every one
    // must hold the clamped colour and a record dropped at any index shows up.
    std::vector<miInteger> types(40, PASS_DIFFUSE);
    types.front() = PASS_BEAUTY;
    prepareRecords(types);
    const miTag clamp = operation("probeClamp", clampToRange, 1);
    connect(clamp, offsetof(ClampBlock, input), passWriter(bright));

    miColor result{};
    ASSERT_TRUE(call(clamp, &result));
    for (miUint k = 0; k < types.size(); ++k) {
        EXPECT_TRUE(same(level(k).value, {0.6f, 0.2f, 0.5f, 0.6f})) << k << ": " << text(level(k).value);
    }
}

TEST_F(ColorOperationTest, DiscardModesClearOnlyTheCurrentDepth) {
    // With no beauty record there is nothing for mode 3 to write its result to, so both modes must
    // leave the same picture: values at the current depth cleared, whatever the input wrote.
    for (miInteger mode : {2, 3}) {
        prepareRecords({PASS_DIFFUSE, PASS_SPECULAR});
        // Makes depth 1 current. The value planted at depth 0 must survive, and so must the
        // opacity planted at depth 1, because only values are cleared.
        state()->reflectionLevel = 1;
        level(0, 0).value = {0.3f, 0.3f, 0.3f, 0.3f};
        level(1, 1).opacity = {0.7f, 0.7f, 0.7f, 0.7f};
        const miTag clamp = operation("probeClamp", clampToRange, mode);
        connect(clamp, offsetof(ClampBlock, input), passWriter(bright));

        miColor result{};
        ASSERT_TRUE(call(clamp, &result));
        EXPECT_TRUE(same(level(0, 1).value, black)) << mode << ": " << text(level(0, 1).value);
        EXPECT_TRUE(same(level(1, 1).value, black)) << mode;
        EXPECT_TRUE(same(level(1, 1).opacity, {0.7f, 0.7f, 0.7f, 0.7f})) << mode;
        EXPECT_TRUE(same(level(0, 0).value, {0.3f, 0.3f, 0.3f, 0.3f})) << mode;
        // Ends this round's records before the next round prepares new ones. The zeroed tag keeps
        // TearDown from exiting the shader again.
        callStateShader(stateShader, miSHADERSTATE_STATE_EXIT);
        stateShader = 0;
        state()->reflectionLevel = 0;
    }
}

TEST_F(ColorOperationTest, BeautyModeWritesTheResultWithTheMissingChannelsZero) {
    prepareRecords({PASS_BEAUTY, PASS_DIFFUSE, PASS_BEAUTY_NO_SHADOW});
    // Pure red has luminance 0.3. The scalar result goes to the red channel of both beauty
    // records, the other channels become 0, and the diffuse record gets nothing.
    const miTag luminance = operation("probeLuminance", LuminanceBlock{{}, {1, 0, 0, 1}}, 3);
    miScalar l = 0;
    ASSERT_TRUE(call(luminance, &l));
    EXPECT_FLOAT_EQ(l, 0.3f);
    EXPECT_TRUE(same(level(0).value, {l, 0, 0, 0})) << text(level(0).value);
    EXPECT_TRUE(same(level(2).value, {l, 0, 0, 0})) << text(level(2).value);
    EXPECT_TRUE(same(level(1).value, black));

    // The write triple applies: add, scaled by the factor.
    VectorBlock scaled{{1, 1, 0.5f, 3}, {0.1f, 0.2f, 0.3f}};
    const miTag vector = createShader("probeVector", scaled);
    miVector v{};
    ASSERT_TRUE(call(vector, &v));
    EXPECT_FLOAT_EQ(v.z, 0.6f);
    // The shader doubles its input, so red is 0.2 and the factor 0.5 makes it 0.1. It is added to
    // a cleared record: on top of the 0.3 left by the luminance call it would have been 0.4.
    EXPECT_TRUE(same(level(0).value, {0.1f, 0.2f, 0.3f, 0})) << text(level(0).value);
}

TEST_F(ColorOperationTest, OtherModesLeaveTheFrameBuffersAsTheInputsWroteThem) {
    prepareRecords({PASS_BEAUTY, PASS_DIFFUSE});
    const miTag writer = passWriter(bright);
    // Values outside the known modes, here 4 and -1, behave like mode 0. The result is clamped,
    // but the records keep the unclamped colour from the input.
    for (miInteger mode : {0, 4, -1}) {
        // The records are prepared once for all three rounds, so each round has to wipe what the
        // previous one wrote.
        level(0).value = black;
        level(1).value = black;
        level(1).opacity = {0.5f, 0.5f, 0.5f, 0.5f};
        const miTag clamp = operation("probeClamp", clampToRange, mode);
        connect(clamp, offsetof(ClampBlock, input), writer);
        miColor result{};
        ASSERT_TRUE(call(clamp, &result));
        EXPECT_TRUE(same(result, {0.6f, 0.2f, 0.5f, 0.6f})) << mode;
        EXPECT_TRUE(same(level(0).value, bright)) << mode << ": " << text(level(0).value);
        EXPECT_TRUE(same(level(1).value, bright)) << mode;
        EXPECT_TRUE(same(level(1).opacity, {0.5f, 0.5f, 0.5f, 0.5f})) << mode;
    }
}

TEST_F(ColorOperationTest, NoFrameBufferWorkOnShadowRaysOrWithoutPassOutput) {
    prepareRecords({PASS_BEAUTY});
    const miTag luminance = operation("probeLuminance", LuminanceBlock{{}, {1, 1, 1, 1}}, 3);
    const miTag clamp = operation("probeClamp", clampToRange, 1);
    for (int variant = 0; variant < 2; ++variant) {
        // A marker that both shaders would disturb if they touched the record: mode 3 would
        // replace it with the luminance 1, and mode 1 with a clamped colour.
        level(0).value = {0.4f, 0.4f, 0.4f, 0.4f};
        // The ray type is changed on a copy, so the second round runs on an unchanged state and
        // tests the query answer alone.
        miState shadowRay = *state();
        shadowRay.type = miRAY_SHADOW;
        if (variant == 1) {
            setQueryAnswer(miQ_PASS_OUTPUT, miInteger{0});
        }
        miState* on = variant == 0 ? &shadowRay : state();
        miScalar l = 0;
        ASSERT_TRUE(call(luminance, &l, on));
        // The results themselves do not depend on the frame buffers: white still gives 1, and the
        // unconnected black input still clamps to 0.2.
        EXPECT_FLOAT_EQ(l, 1.0f);
        miColor c{};
        ASSERT_TRUE(call(clamp, &c, on));
        EXPECT_TRUE(same(c, clampToRange.minimum));
        EXPECT_TRUE(same(level(0).value, {0.4f, 0.4f, 0.4f, 0.4f}))
            << variant << ": " << text(level(0).value);
    }
}

TEST_F(ColorOperationTest, ShadersBehindSuspendedParametersWriteNoPasses) {
    prepareRecords({PASS_BEAUTY});
    const miTag inner = operation("probeLuminance", LuminanceBlock{{}, {1, 1, 1, 1}}, 3);
    ClampBlock block = clampToRange;
    block.input = {0.5f, 0.5f, 0.5f, 0.5f};
    // Mode 0 keeps the clamp itself off the records, so any colour found there afterwards could
    // only come from the shaders behind its parameters.
    const miTag clamp = operation("probeClamp", block, 0);
    connect(clamp, offsetof(ClampBlock, minimum), inner);
    // Connects to the blue channel alone, two scalars into the colour, so single channels are
    // covered as well as whole colours.
    connect(clamp, offsetof(ClampBlock, maximum) + 2 * sizeof(miScalar), passWriter(bright));

    miColor result{};
    ASSERT_TRUE(call(clamp, &result));
    EXPECT_EQ(evaluations(clamp, offsetof(ClampBlock, minimum)), 1);
    // The luminance 1 came back as the minimum's red channel.
    EXPECT_FLOAT_EQ(result.r, 1.0f);
    EXPECT_TRUE(same(level(0).value, black)) << text(level(0).value);
    // The suspension lasts only while the parameters are read; left on, it would block later pass
    // writes too.
    EXPECT_EQ(records()[0].flags & FB_WRITING_SUSPENDED, 0U);
}

TEST_F(ColorOperationTest, AnOuterSuspensionOutlivesTheCall) {
    prepareRecords({PASS_BEAUTY});
    // Stands for a caller that has already suspended writing. Mode 2 would normally clear the
    // value, so the surviving 0.4 shows that discarding respects the flag, and the flag must still
    // be set afterwards.
    records()[0].flags |= FB_WRITING_SUSPENDED;
    level(0).value = {0.4f, 0.4f, 0.4f, 0.4f};
    const miTag clamp = operation("probeClamp", clampToRange, 2);
    miColor result{};
    ASSERT_TRUE(call(clamp, &result));
    EXPECT_NE(records()[0].flags & FB_WRITING_SUSPENDED, 0U);
    EXPECT_TRUE(same(level(0).value, {0.4f, 0.4f, 0.4f, 0.4f}));
}

// A guard clears the flag only if it set it. The inner one finds it already set and leaves it, so
// writing stays suspended until the outer scope ends.
TEST(PassWriteSuspensionTest, NestedGuardsEndOnlyWhatTheySuspended) {
    FrameBufferRecord record0{};
    {
        PassWriteSuspension outer(1, &record0);
        EXPECT_NE(record0.flags & FB_WRITING_SUSPENDED, 0U);
        { PassWriteSuspension inner(1, &record0); }
        EXPECT_NE(record0.flags & FB_WRITING_SUSPENDED, 0U);
    }
    EXPECT_EQ(record0.flags & FB_WRITING_SUSPENDED, 0U);
    {
        // With a count of 0 the record passed in must stay untouched.
        PassWriteSuspension noRecords(0, &record0);
        EXPECT_EQ(record0.flags & FB_WRITING_SUSPENDED, 0U);
        // A null pointer must be accepted even with a count of 3, so the guard may not go by the
        // count alone.
        PassWriteSuspension noRecord(3, nullptr);
    }
}

} // namespace
