// The scripted mode of tracing and light sampling: queued answers, shaders run
// on real child states of the right ray type.
#include "recording_shaders_test.h"

namespace {

using vorn::test::LightSample;
using vorn::test::RecordingShadersTest;
using vorn::test::ShadowOccluder;
using vorn::test::TraceAnswer;

using HostTracingTest = RecordingShadersTest;

ShadowOccluder occluder(miTag shader, miTag instance, double distance) {
    ShadowOccluder made;
    made.shader = shader;
    made.instance = instance;
    made.distance = distance;
    return made;
}

TEST_F(HostTracingTest, ATracedRayRunsItsShaderOnAChildState) {
    const miTag surface = createRecording("recordingShader", {0.3f, 0.2f, 0.1f, 1.0f}, miTRUE);
    TraceAnswer answer;
    answer.instance = 5;
    answer.distance = 2.0;
    answer.shader = surface;
    host().tracing().queueTrace(answer);

    miVector up{0.0f, 1.0f, 0.0f};
    miColor result{};
    EXPECT_TRUE(mi_trace_reflection(&result, state(), &up));
    EXPECT_EQ(result.r, 0.3f);
    const miState* child = state()->child;
    EXPECT_EQ(child->instance, 5u);
    EXPECT_EQ(child->dist, 2.0);
    EXPECT_EQ(child->reflectionLevel, 1);
    EXPECT_EQ(child->dir.y, 1.0f);
    EXPECT_NE(child->child, nullptr);
    EXPECT_NE(child->child, child);
    const RecordedCall call = recorded().back();
    EXPECT_EQ(call.state, child);
    EXPECT_EQ(call.parent, state());
    EXPECT_EQ(call.rayType, miRAY_REFLECT);
}

TEST_F(HostTracingTest, WithNothingQueuedARayHitsNothing) {
    TraceAnswer hit;
    hit.instance = 9;
    host().tracing().queueTrace(hit);
    miColor result{};
    EXPECT_TRUE(mi_trace_transparent(&result, state()));
    EXPECT_EQ(state()->child->instance, 9u);
    result = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(mi_trace_refraction(&result, state(), nullptr));
    EXPECT_EQ(result.r + result.a, 0.0f);
    EXPECT_EQ(state()->child->instance, 0u);
    EXPECT_EQ(state()->child->type, miRAY_REFRACT);
}

TEST_F(HostTracingTest, AShadowRayRunsTheOccludersInOrderOnTypeFiveStates) {
    const miTag half = createRecording("recordingShadow", {0.5f, 0.5f, 0.5f, 1.0f}, miTRUE);
    const miTag opaque = createRecording("recordingShadow", {0.0f, 0.0f, 0.0f, 1.0f}, miFALSE);
    host().tracing().setShadowOccluders({occluder(half, 3, 1.0), occluder(half, 4, 2.0)});
    miColor light{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(mi_trace_shadow(&light, state()));
    EXPECT_EQ(light.g, 0.25f);
    const std::vector<RecordedCall> calls = recorded();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rayType, miRAY_SHADOW);
    EXPECT_EQ(calls[0].callType, miCT_SHADOW);
    EXPECT_EQ(calls[1].parent, state());

    host().tracing().setShadowOccluders({occluder(opaque, 3, 1.0), occluder(half, 4, 2.0)});
    light = {1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(mi_trace_shadow(&light, state()));
    EXPECT_EQ(light.r, 0.0f);
    EXPECT_EQ(recorded().size(), 3u); // nothing runs behind a full occluder
}

TEST_F(HostTracingTest, LightSamplesRunTheLightShaderOnATypeFourChild) {
    const miTag lightShader = createRecording("recordingShader", {2.0f, 2.0f, 2.0f, 1.0f}, miTRUE);
    const miTag light = addInstance(addItem<miLight>(miDB_LIGHT));
    host().tracing().setLightList({light});
    LightSample sample;
    sample.direction = {0.0f, 0.0f, 1.0f};
    sample.dotNL = 0.5f;
    sample.count = 2;
    sample.shader = lightShader;
    host().tracing().queueLightSample(light, sample);
    host().tracing().queueLightSample(light, sample);

    miInteger count = 0;
    miTag* lights = nullptr;
    mi_instance_lightlist(&count, &lights, state());
    ASSERT_EQ(count, 1);
    int samples = 0;
    miColor color{};
    miVector direction{};
    miScalar dotNL = 0.0f;
    miInteger n = 0;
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

} // namespace
