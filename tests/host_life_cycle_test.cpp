// The host's shader life cycle, observed through the recording shaders.
#include "recording_shaders_test.h"

#include <string>

namespace {

using vorn::test::Misuse;
using vorn::test::RecordingShadersTest;

using HostLifeCycleTest = RecordingShadersTest;

constexpr miColor grey{0.5f, 0.5f, 0.5f, 1.0f};

// Only the first instance is called, yet both are initialised before that call and both get their
// exit. The shader's own init and exit run once around them, with instance 0, and the instances
// exit in reverse order of creation.
TEST_F(HostLifeCycleTest, RunsShaderAndInstanceStepsInOrder) {
    const miTag first = createRecording("recordingShader", grey);
    const miTag second = createRecording("recordingShader", grey);
    miColor result{};
    EXPECT_TRUE(call(first, &result));
    // The exit steps run here, so the record is read only after this.
    host().lifeCycle().finish(state());

    struct Step {
        const char* event;
        miTag instance;
    };
    const Step expected[] = {{"shader init", 0}, {"instance init", first},  {"instance init", second},
                             {"call", first},    {"instance exit", second}, {"instance exit", first},
                             {"shader exit", 0}};
    const std::vector<RecordedCall> calls = recorded();
    // Stops on a different count, because the loop below indexes the expected steps by the
    // recorded ones.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_STREQ(calls[i].event, expected[i].event) << "step " << i;
        EXPECT_EQ(calls[i].instance, expected[i].instance) << "step " << i;
    }
    // The instance objects the shaders kept in their user slots were released at exit.
    EXPECT_TRUE(host().memory().liveBlocks().empty());
}

TEST_F(HostLifeCycleTest, ACallRunsWithTheInstanceRecordAndRestoresTheState) {
    // The shader is set to return false: the call has to pass that on and still deliver the
    // colour.
    const miTag shader = createRecording("recordingShader", grey, miFALSE);
    // Stands in for a calling shader, so that restoring the state can be told from merely clearing
    // it.
    miFunction outer{};
    state()->shader = &outer;
    miColor result{};
    EXPECT_FALSE(call(shader, &result));
    EXPECT_EQ(result.r, 0.5f);
    EXPECT_EQ(state()->shader, &outer);
    const RecordedCall last = recorded().back();
    EXPECT_EQ(last.instance, shader);
    EXPECT_EQ(last.callType, miCT_MATERIAL);
    EXPECT_EQ(last.state, state());
    // The record is a local of this test, so the state must let go of it before it goes out of
    // scope.
    state()->shader = nullptr;
}

TEST_F(HostLifeCycleTest, StateShadersGetTheirOpcodeAndCallType15) {
    const miTag shader = createStateShader("recordingStateShader");
    // The opcode reaches the shader beside the call type, which is the same for state shaders
    // whatever the opcode.
    EXPECT_TRUE(callStateShader(shader, miSHADERSTATE_SAMPLE_INIT));
    const RecordedCall last = recorded().back();
    EXPECT_EQ(last.op, miSHADERSTATE_SAMPLE_INIT);
    EXPECT_EQ(last.callType, miCT_STATE);
    EXPECT_TRUE(last.hasArgument);
}

TEST_F(HostLifeCycleTest, AWrongVersionOrAMissingExportIsReported) {
    // A wrong version is reported but still gives a usable tag, while a missing export gives tag
    // 0.
    EXPECT_NE(createRecording("wrongVersion", grey), 0u);
    EXPECT_EQ(host().lifeCycle().create("noSuchShader", nullptr, 0, state()), 0u);
    const std::vector<vorn::test::HostError> errors = takeHostErrors();
    // Errors are kept in the order of the calls, which the indices below rely on.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].kind, Misuse::shaderLibrary);
    EXPECT_EQ(errors[0].text, "wrongVersion_version answers 3, not 2");
    EXPECT_NE(errors[1].text.find("does not export noSuchShader"), std::string::npos);
}

} // namespace
