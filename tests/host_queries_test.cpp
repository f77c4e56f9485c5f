// mi_query: the host's answers, the answers a test sets, and false for codes
// the renderer does not know.
#include "host_test.h"

namespace {

using vorn::test::HostTest;

using HostQueriesTest = HostTest;

// Uses EXPECT because the ASSERT macros need a function returning void. If the query fails without
// writing, the caller gets -1, which also differs from the answers expected in this file.
miInteger integerAnswer(miInteger code, miState* state) {
    miInteger value = -1;
    EXPECT_TRUE(mi_query(code, state, 0, &value)) << "code " << code;
    return value;
}

TEST_F(HostQueriesTest, UnknownCodesAnswerFalseAndLeaveTheResult) {
    for (miInteger code : {0, 1, 3, 57, 141, 163, 1000, -1}) {
        // The 123 is a marker that shows whether a refused query wrote to the result.
        miInteger value = 123;
        EXPECT_FALSE(mi_query(code, state(), 0, &value)) << "code " << code;
        EXPECT_EQ(value, 123) << "code " << code;
    }
}

TEST_F(HostQueriesTest, RenderingQueriesHaveTheirDefaults) {
    struct Case {
        miInteger code;
        miInteger answer;
    };
    for (const Case& c :
         {Case{miQ_PASS_OUTPUT, 1}, Case{miQ_RENDER_MODE, 0}, Case{miQ_MOTION_STEPS, 0},
          Case{miQ_ADAPTER_OUTPUTS, 0}, Case{miQ_GEO_HAS_DATA, 1}, Case{miQ_FUNC_CALLTYPE, 0}}) {
        EXPECT_EQ(integerAnswer(c.code, state()), c.answer) << "code " << c.code;
    }
    // These answers come from the state passed in. The three values differ, so an answer read from
    // the wrong field would show.
    state()->bumpCount = 2;
    state()->derivCount = 3;
    state()->material = 77;
    EXPECT_EQ(integerAnswer(miQ_NUM_BUMPS, state()), 2);
    EXPECT_EQ(integerAnswer(miQ_NUM_DERIVS, state()), 3);
    EXPECT_EQ(integerAnswer(miQ_CURRENT_MATERIAL, state()), 77);
    // The query succeeds and its answer is false. The return value tells whether the code is
    // known, which is separate from the answer itself.
    EXPECT_EQ(integerAnswer(miQ_TEXTURE_LIST, state()), miFALSE);
}

TEST_F(HostQueriesTest, ATestCanOverrideOrFailACode) {
    // An answer set by a test replaces the host's default, which is 0 for this code. A failure set
    // by a test behaves like an unknown code: false, with the result left alone.
    setQueryAnswer(miQ_RENDER_MODE, miInteger{2});
    setQueryFailure(miQ_PASS_OUTPUT);
    EXPECT_EQ(integerAnswer(miQ_RENDER_MODE, state()), 2);
    miInteger value = 5;
    EXPECT_FALSE(mi_query(miQ_PASS_OUTPUT, state(), 0, &value));
    EXPECT_EQ(value, 5);
}

TEST_F(HostQueriesTest, InstanceAndLightItemsAnswerFromTheirRecords) {
    const miTag light = addItem<miLight>(miDB_LIGHT);
    item<miLight>(light).areaKind = miLIGHT_AREA_DISC;
    item<miLight>(light).discNormal = {0.0f, 0.0f, -1.0f};
    item<miLight>(light).userData = 42;
    // The instance refers to the light, and each has its own tag. Queries about the instance take
    // lightInstance, and those about the light's own data take light.
    const miTag lightInstance = addInstance(light);
    item<miInstance>(lightInstance).toObject[12] = 5.0f;

    miTag instanced = 0;
    ASSERT_TRUE(mi_query(miQ_INST_ITEM, state(), lightInstance, &instanced));
    EXPECT_EQ(instanced, light);
    // The matrix starts as zeros, so the 5 can only come from the instance record.
    miMatrix toLight{};
    ASSERT_TRUE(mi_query(miQ_INST_TO_LIGHT_MATRIX, state(), lightInstance, &toLight));
    EXPECT_EQ(toLight[12], 5.0f);
    miInteger kind = 0;
    ASSERT_TRUE(mi_query(miQ_LIGHT_AREA, state(), light, &kind));
    EXPECT_EQ(kind, miLIGHT_AREA_DISC);
    miVector normal{};
    ASSERT_TRUE(mi_query(miQ_LIGHT_AREA_D_NORMAL, state(), light, &normal));
    EXPECT_EQ(normal.z, -1.0f);
    miTag userData = 0;
    ASSERT_TRUE(mi_query(miQ_LIGHT_USERDATA, state(), light, &userData));
    EXPECT_EQ(userData, 42u);
    // A tag of another kind answers false.
    EXPECT_FALSE(mi_query(miQ_LIGHT_AREA, state(), lightInstance, &kind));
    // The mismatch is tested in both directions: a light query on an instance above, and an
    // instance query on a light here.
    EXPECT_FALSE(mi_query(miQ_INST_ITEM, state(), light, &instanced));
}

TEST_F(HostQueriesTest, RunningShaderQueriesNeedARunningShader) {
    miFunction running{};
    void** slot = nullptr;
    miLock lock = nullptr;
    // Without a shader in the state there is no slot to point to, so the query fails.
    EXPECT_FALSE(mi_query(miQ_FUNC_USERPTR, state(), 0, &slot));
    running.lock = host().globalLock();
    state()->shader = &running;
    ASSERT_TRUE(mi_query(miQ_FUNC_USERPTR, state(), 0, &slot));
    // The answer is the address of the field and not its value, so a shader can store its own
    // pointer through it.
    EXPECT_EQ(slot, &running.userPointer);
    ASSERT_TRUE(mi_query(miQ_FUNC_LOCK, state(), 0, &lock));
    EXPECT_EQ(lock, host().globalLock());
    // running is a local variable while the state belongs to the fixture, so the link is cut
    // before running goes out of scope.
    state()->shader = nullptr;
}

TEST_F(HostQueriesTest, ANullResultIsReported) {
    // The code is a known one, so the null result alone causes the false answer and the single
    // report.
    EXPECT_FALSE(mi_query(miQ_PASS_OUTPUT, state(), 0, nullptr));
    EXPECT_EQ(takeHostErrors().size(), 1u);
}

} // namespace
