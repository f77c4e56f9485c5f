// Connected parameters: mi_phen_eval and mi_phen_call run the connected shader
// on the caller's state, or give a plain value; query 58 answers its size.
#include "recording_shaders_test.h"

#include <cstddef>
#include <cstring>

namespace {

using vorn::test::Misuse;
using vorn::test::RecordingShadersTest;

// A parameter block with a colour and a float parameter.
struct Block {
    // The colour lies at offset 0, so parameter(0) in the last test is its address. The float
    // follows at byte 16.
    miColor color;
    miScalar amount;
};

// Makes one shader instance the running one without calling it, so a test can evaluate its
// parameters as that shader would from inside its own call.
class HostConnectionsTest : public RecordingShadersTest {
  protected:
    void SetUp() override {
        RecordingShadersTest::SetUp();
        running = createShader("recordingShader", Block{{0.1f, 0.2f, 0.3f, 1.0f}, 0.25f});
        // An evaluation finds the parameter block through the state's running shader; with null
        // here mi_phen_eval gives null and reports a bad argument.
        state()->shader = &function(running);
    }
    void TearDown() override {
        // Cleared before the base tears down, so that the state no longer points at this
        // instance's record by then.
        state()->shader = nullptr;
        RecordingShadersTest::TearDown();
    }

    // Gives the address inside the instance's own block, not in a copy, because an evaluation
    // refuses an address outside that block. It goes through the tag and not the state, so it
    // still works once the state's shader is null.
    void* parameter(size_t offset) { return static_cast<unsigned char*>(parameterBlock(running)) + offset; }

    miTag running = 0;
};

TEST_F(HostConnectionsTest, AConnectedShaderRunsOnTheCallersStateEachEvaluation) {
    const miTag source = createRecording("recordingShader", {0.9f, 0.8f, 0.7f, 1.0f});
    connect(running, offsetof(Block, color), source);
    // Two rounds show that the result is not cached: the count below is 2, not 1.
    for (int i = 0; i < 2; ++i) {
        const auto* value =
            static_cast<const miColor*>(mi_phen_eval(state(), parameter(offsetof(Block, color))));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->g, 0.8f);
    }
    EXPECT_EQ(evaluations(running, offsetof(Block, color)), 2);
    // Evaluations are counted by parameter offset, so those of the colour leave this one at 0.
    EXPECT_EQ(evaluations(running, offsetof(Block, amount)), 0);
    const RecordedCall last = recorded().back();
    EXPECT_EQ(last.instance, source);
    EXPECT_EQ(last.state, state());
    // The connected shader ran on this same state, so the caller's record must be back in place
    // afterwards.
    EXPECT_EQ(state()->shader, &function(running));

    // mi_phen_call writes into the caller's own result where mi_phen_eval returns a pointer, and
    // it counts as the third evaluation.
    miColor fresh{};
    EXPECT_TRUE(mi_phen_call(&fresh, state(), parameter(offsetof(Block, color))));
    EXPECT_EQ(fresh.r, 0.9f);
    EXPECT_EQ(evaluations(running, offsetof(Block, color)), 3);
}

TEST_F(HostConnectionsTest, ConnectionEntriesDecideWhatAnEvaluationGives) {
    const miScalar plain = 0.75f;
    // The connected 0.75 differs from the 0.25 stored in the block, so the value read shows which
    // of the two was given.
    const miTag value = connectValue(running, offsetof(Block, amount), plain);
    const auto* connected =
        static_cast<const miScalar*>(mi_phen_eval(state(), parameter(offsetof(Block, amount))));
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(*connected, 0.75f);
    miInteger size = 0;
    EXPECT_TRUE(mi_query(miQ_FUNC_RESULT_SIZE, state(), value, &size));
    EXPECT_EQ(size, 4);

    struct Case {
        miInteger entry;
        bool givesStoredValue;
    };
    for (const Case& c :
         {Case{miCONNECTION_NONE, true}, Case{miCONNECTION_UNSET, true}, Case{miCONNECTION_INVALID, false}}) {
        // Replaces the entry that connectValue made. With none or unset, the evaluation returns
        // the parameter's own address in the block; with invalid it returns null.
        setConnectionEntry(running, offsetof(Block, amount), c.entry);
        void* address = parameter(offsetof(Block, amount));
        EXPECT_EQ(mi_phen_eval(state(), address), c.givesStoredValue ? address : nullptr)
            << "entry " << c.entry;
    }
}

TEST_F(HostConnectionsTest, Query58AnswersTheConnectedShadersResultSize) {
    const miTag surface = createRecording("recordingShader", {});
    // Far larger than the 16 bytes of a colour, so the answer can't come from the parameter's
    // type.
    setResultSize(surface, 256);
    connect(running, offsetof(Block, color), surface);
    miInteger entry = 0;
    // A parameter's connection entry lies connectionOffset bytes after the parameter itself and
    // holds the connected shader's tag.
    std::memcpy(&entry,
                static_cast<unsigned char*>(parameter(offsetof(Block, color))) +
                    function(running).connectionOffset,
                sizeof entry);
    EXPECT_EQ(static_cast<miTag>(entry), surface);
    miInteger size = 0;
    EXPECT_TRUE(mi_query(miQ_FUNC_RESULT_SIZE, state(), static_cast<miTag>(entry), &size));
    EXPECT_EQ(size, 256);
    EXPECT_FALSE(mi_query(miQ_FUNC_RESULT_SIZE, state(), 9999, &size));
}

TEST_F(HostConnectionsTest, AnAddressOutsideTheBlockOrNoRunningShaderIsReported) {
    // A local variable, so its address belongs to no parameter block.
    miScalar elsewhere = 0.0f;
    EXPECT_EQ(mi_phen_eval(state(), &elsewhere), nullptr);
    state()->shader = nullptr;
    EXPECT_EQ(mi_phen_eval(state(), parameter(0)), nullptr);
    EXPECT_EQ(mi_phen_eval(nullptr, parameter(0)), nullptr);
    const std::vector<vorn::test::HostError> errors = takeHostErrors();
    // One error for each of the three evaluations: the foreign address, the state without a shader
    // and the null state.
    ASSERT_EQ(errors.size(), 3u);
    for (const vorn::test::HostError& error : errors) {
        EXPECT_EQ(error.kind, Misuse::badArgument) << error.text;
    }
}

} // namespace
