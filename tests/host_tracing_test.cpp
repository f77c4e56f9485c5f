// The scripted tracing and light sampling of the test double: queued answers,
// shaders run on real child states of the right ray type. Without the double
// the host answers itself: outside a render nothing is traced.
#include "recording_shaders_test.h"

namespace {

using vorn::test::LightSample;
using vorn::test::RecordingShadersTest;
using vorn::test::ShadowOccluder;
using vorn::test::TraceAnswer;

using HostTracingTest = RecordingShadersTest;

// Sets the three values the tests vary; the other fields keep their defaults.
ShadowOccluder occluder(miTag shader, miTag instance, double distance) {
    ShadowOccluder made;
    made.shader = shader;
    made.instance = instance;
    made.distance = distance;
    return made;
}

TEST_F(HostTracingTest, ATracedRayRunsItsShaderOnAChildState) {
    // The recording shader writes this colour, returns this truth value and notes the state it was
    // called with. The test can then compare both the result and the call.
    const miTag surface = createRecording("recordingShader", {0.3f, 0.2f, 0.1f, 1.0f}, miTRUE);
    TraceAnswer answer;
    answer.instance = 5;
    answer.distance = 2.0;
    answer.shader = surface;
    tracing().queueTrace(answer);

    miVector up{0.0f, 1.0f, 0.0f};
    miColor result{};
    // The trace takes the queued answer, fills the child state from it and runs the shader there.
    // The colour the shader writes comes back in result.
    EXPECT_TRUE(mi_trace_reflection(&result, state(), &up));
    EXPECT_EQ(result.r, 0.3f);
    // The child stays readable after the trace, so the test can inspect what the shader saw.
    const miState* child = state()->child;
    EXPECT_EQ(child->instance, 5u);
    EXPECT_EQ(child->dist, 2.0);
    EXPECT_EQ(child->reflectionLevel, 1);
    EXPECT_EQ(child->dir.y, 1.0f);
    // The child has a child of its own, so a shader running on it could trace a further ray
    // without overwriting its own state.
    EXPECT_NE(child->child, nullptr);
    EXPECT_NE(child->child, child);
    const RecordedCall call = recorded().back();
    EXPECT_EQ(call.state, child);
    EXPECT_EQ(call.parent, state());
    EXPECT_EQ(call.rayType, miRAY_REFLECT);
}

TEST_F(HostTracingTest, WithNothingQueuedARayHitsNothing) {
    TraceAnswer hit;
    // This answer has an instance but no shader. It still counts as a hit, and the first trace
    // uses it up.
    hit.instance = 9;
    tracing().queueTrace(hit);
    miColor result{};
    EXPECT_TRUE(mi_trace_transparent(&result, state()));
    EXPECT_EQ(state()->child->instance, 9u);
    // The ones are there to be overwritten: a ray that hits nothing must clear the colour.
    result = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(mi_trace_refraction(&result, state(), nullptr));
    EXPECT_EQ(result.r + result.a, 0.0f);
    // The child still held instance 9 from the ray before. A miss must reset it and still set the
    // new ray type.
    EXPECT_EQ(state()->child->instance, 0u);
    EXPECT_EQ(state()->child->type, miRAY_REFRACT);
}

TEST_F(HostTracingTest, AShadowRayRunsTheOccludersInOrderOnTypeFiveStates) {
    const miTag half = createRecording("recordingShadow", {0.5f, 0.5f, 0.5f, 1.0f}, miTRUE);
    const miTag opaque = createRecording("recordingShadow", {0.0f, 0.0f, 0.0f, 1.0f}, miFALSE);
    // Both occluders let half the light through and return true, so the second one runs as well: 1
    // * 0.5 * 0.5 = 0.25.
    tracing().setShadowOccluders({occluder(half, 3, 1.0), occluder(half, 4, 2.0)});
    miColor light{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(mi_trace_shadow(&light, state()));
    EXPECT_EQ(light.g, 0.25f);
    const std::vector<RecordedCall> calls = recorded();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rayType, miRAY_SHADOW);
    EXPECT_EQ(calls[0].callType, miCT_SHADOW);
    // The second occluder's parent is the shading state and not the state of the first occluder.
    EXPECT_EQ(calls[1].parent, state());

    // The opaque shader returns false, which ends the shadow ray before the second occluder. The
    // earlier recordings are kept, so the count goes from 2 to 3.
    tracing().setShadowOccluders({occluder(opaque, 3, 1.0), occluder(half, 4, 2.0)});
    light = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(mi_trace_shadow(&light, state()));
    EXPECT_EQ(light.r, 0.0f);
    EXPECT_EQ(recorded().size(), 3u); // nothing runs behind a full occluder
}

TEST_F(HostTracingTest, LightSamplesRunTheLightShaderOnATypeFourChild) {
    const miTag lightShader = createRecording("recordingShader", {2.0f, 2.0f, 2.0f, 1.0f}, miTRUE);
    const miTag light = addInstance(addItem<miLight>(miDB_LIGHT));
    tracing().setLightList({light});
    LightSample sample;
    sample.direction = {0.0f, 0.0f, 1.0f};
    sample.dotNL = 0.5f;
    sample.count = 2;
    sample.shader = lightShader;
    // The same sample is queued twice, so the loop below runs twice and the third call returns
    // false.
    tracing().queueLightSample(light, sample);
    tracing().queueLightSample(light, sample);

    miInteger count = 0;
    miTag* lights = nullptr;
    mi_instance_lightlist(&count, &lights, state());
    // The count is asserted first because the loop reads lights[0].
    ASSERT_EQ(count, 1);
    int samples = 0;
    miColor color{};
    miVector direction{};
    miScalar dotNL = 0.0f;
    miInteger n = 0;
    // The same n is passed to each call of the loop. After both samples it holds 2, the count
    // given in the sample, and not the index of the current one.
    while (mi_sample_light(&color, &direction, &dotNL, state(), lights[0], &n)) {
        ++samples;
        EXPECT_EQ(color.r, 2.0f);
        EXPECT_EQ(dotNL, 0.5f);
        EXPECT_EQ(n, 2);
    }
    EXPECT_EQ(samples, 2);
    const RecordedCall call = recorded().back();
    EXPECT_EQ(call.rayType, miRAY_LIGHT);
    EXPECT_EQ(call.lightInstance, light);
    EXPECT_EQ(call.parent, state());
    EXPECT_EQ(state()->child->dir.z, -1.0f); // from the light towards the point
}

TEST_F(HostTracingTest, WithoutTheDoubleTheHostAnswersItself) {
    // The answer carries its colour directly and needs no shader. It is queued before the double
    // is removed, to show later that it was left alone.
    tracing().queueTrace(TraceAnswer{{1.0f, 1.0f, 1.0f, 1.0f}});
    tracing().setLightList({addInstance(addItem<miLight>(miDB_LIGHT))});
    setQueryAnswer(miQ_PASS_OUTPUT, miInteger{0});
    // From here the host answers without the double, so the queued trace, the light list and the
    // query answer set above must have no effect.
    host().setServices(nullptr);

    miColor result{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(mi_trace_reflection(&result, state(), nullptr));
    EXPECT_EQ(result.r + result.a, 0.0f);
    // The queued answer is still waiting, which shows that the reflection ray did not reach the
    // double.
    EXPECT_EQ(tracing().pendingTraces(), 1u);
    miInteger count = -1;
    miTag* lights = nullptr;
    mi_instance_lightlist(&count, &lights, state());
    EXPECT_EQ(count, 0);
    miInteger passOutput = 0;
    EXPECT_TRUE(mi_query(miQ_PASS_OUTPUT, state(), 0, &passOutput));
    // The 1 is the host's own default; the 0 set by the test belongs to the double.
    EXPECT_EQ(passOutput, 1);

    // Putting the double back makes the waiting answer available again, and the next ray returns
    // its colour.
    host().setServices(&doubles());
    EXPECT_TRUE(mi_trace_reflection(&result, state(), nullptr));
    EXPECT_EQ(result.r, 1.0f);
}

} // namespace
