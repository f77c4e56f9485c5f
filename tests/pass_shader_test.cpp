// The render-pass shader template through the coverage and ambient-occlusion
// passes: which rays are served, the transparency gate, the instance's pass
// mask, black or a single continued ray for objects outside the pass, and the
// channels a pass value leaves as they were.
#include "kelo/keloVornBaseState.h"
#include "render_pass_test.h"

#include <optional>

namespace {

using vorn::test::sameColor;
using vorn::test::TraceAnswer;

// Drives the decisions a pass shader makes around its value: whether the ray is served, whether
// the surface passes the transparency gate, and whether the instance's mask includes the pass. An
// object outside the pass either writes black or continues the ray once, and queued trace answers
// that are still pending show whether that happened. Coverage serves as the simplest probe,
// because it writes 1 to red when it runs to the end. State persists between runs in one test, so
// the pass is reset wherever an earlier result could hide a failure.
constexpr miColor unwritten{0.0f, 0.0f, 0.0f, 0.0f};

class PassShaderTest : public vorn::test::RenderPassTest {
  protected:
    miTag coverage(const PassShaderParameters& parameters) {
        return createShader("keloPassCoverage", withHead<CoverageParameters>(parameters));
    }
    miTag coverage() { return coverage(head()); }
    // Red alone decides, because coverage leaves the other three channels as they were.
    bool covered() const { return pass().r == 1.0f; }

    // Queues more answers than a correct run needs in some tests, so that an unwanted trace shows
    // up as a lower pending count.
    void queueTraces(int count) {
        for (int k = 0; k < count; ++k) {
            tracing().queueTrace(TraceAnswer{});
        }
    }
};

TEST_F(PassShaderTest, EachFilterServesItsRays) {
    struct Case {
        const char* what;
        miInteger rayType;
        miInteger reflectionLevel;
        miInteger refractionLevel;
        std::optional<miInteger> passOutput; // query 161; none: the query fails
        bool coverageServes;
        bool occlusionServes;
    };
    // Coverage accepts eye rays, and transparent rays with no reflection or refraction behind
    // them, when the pass output is 1. Occlusion accepts eye rays alone, but with an output of 4
    // as well as 1. An output of 0 or a failed query serves neither.
    const Case cases[] = {
        {"eye ray", miRAY_EYE, 0, 0, 1, true, true},
        {"transparent ray at level 0", miRAY_TRANSPARENT, 0, 0, 1, true, false},
        {"transparent ray behind a reflection", miRAY_TRANSPARENT, 1, 0, 1, false, false},
        {"transparent ray behind a refraction", miRAY_TRANSPARENT, 0, 1, 1, false, false},
        {"reflection ray", miRAY_REFLECT, 1, 0, 1, false, false},
        {"refraction ray", miRAY_REFRACT, 0, 1, 1, false, false},
        {"shadow ray", miRAY_SHADOW, 0, 0, 1, false, false},
        {"eye ray, occlusion-only pass output", miRAY_EYE, 0, 0, 4, false, true},
        {"eye ray, pass output off", miRAY_EYE, 0, 0, 0, false, false},
        {"eye ray, pass output unknown", miRAY_EYE, 0, 0, std::nullopt, false, false},
    };
    const miTag coverageShader = coverage();
    const miTag occlusionShader =
        createShader("keloPassAmbientOcclusion", withHead<AmbientOcclusionParameters>(head()));
    // Gives the object no mask, so a missing value can be put down to the ray or the pass output.
    shadeInstance(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state()->type = c.rayType;
        state()->reflectionLevel = c.reflectionLevel;
        state()->refractionLevel = c.refractionLevel;
        if (c.passOutput) {
            setQueryAnswer(miQ_PASS_OUTPUT, *c.passOutput);
        } else {
            setQueryFailure(miQ_PASS_OUTPUT);
        }
        setPass(unwritten);
        run(coverageShader);
        EXPECT_EQ(covered(), c.coverageServes);
        setPass(unwritten);
        run(occlusionShader); // nothing occluded: white
        EXPECT_EQ(pass().a, c.occlusionServes ? 1.0f : 0.0f);
    }
}

TEST_F(PassShaderTest, WithOcclusionOnlyPassOutputTheOcclusionPassNeitherGatesNorContinues) {
    PassShaderParameters gated = head();
    gated.transparencyThreshold = 1.0f; // only opaque surfaces pass the gate
    // Created once and used under both pass outputs, so the query has to be asked again on each
    // run for the change below to take effect.
    const miTag shader =
        createShader("keloPassAmbientOcclusion", withHead<AmbientOcclusionParameters>(gated));
    fbState().transparency = {1.0f, 1.0f, 1.0f, 1.0f};
    shadeInstance(nullptr);

    run(shader);
    EXPECT_TRUE(sameColor(pass(), unwritten)) << "pass output 1: the see-through surface is gated";

    // The surface is still fully transparent, so a white result shows that the gate is skipped and
    // not merely passed.
    setQueryAnswer(miQ_PASS_OUTPUT, miInteger{4});
    run(shader);
    EXPECT_TRUE(sameColor(pass(), {1.0f, 1.0f, 1.0f, 1.0f}));

    shadeInstance("0");
    // Clears the white left by the previous run, which would otherwise look like a value written
    // now.
    setPass(unwritten);
    queueTraces(1);
    run(shader);
    EXPECT_EQ(tracing().pendingTraces(), 1u) << "no FrameBufferState: the ray is not continued";
    EXPECT_TRUE(sameColor(pass(), unwritten));
}

TEST_F(PassShaderTest, TheTransparencyGate) {
    struct Case {
        const char* what;
        miColor transparency;
        miScalar threshold;
        bool useSeeThroughFlag;
        bool seeThrough;
        bool passes;
    };
    // The gate passes when 1 - weighted transparency reaches the threshold. Full green leaves 1 -
    // 0.59 = 0.41, below 0.45, and full blue leaves 0.89, above 0.85; equal weights would leave
    // about 0.67 and reverse both answers. Equality passes, as with 0.5 against 0.5. When the
    // see-through flag is in use it decides alone, so an opaque surface can fail and a fully
    // transparent one can pass.
    const Case cases[] = {
        {"opaque, threshold 1", {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, false, false, true},
        {"transparency just above 1e-5, threshold 1", {2e-5f, 2e-5f, 2e-5f, 0.0f}, 1.0f, false, false, false},
        {"fully transparent, threshold 0", {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, false, false, true},
        {"fully transparent, threshold 1", {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, false, false, false},
        {"half transparent, threshold 0.5", {0.5f, 0.5f, 0.5f, 0.5f}, 0.5f, false, false, true},
        {"half transparent, threshold 0.6", {0.5f, 0.5f, 0.5f, 0.5f}, 0.6f, false, false, false},
        {"green weighs 0.59", {0.0f, 1.0f, 0.0f, 0.0f}, 0.45f, false, false, false},
        {"blue weighs 0.11", {0.0f, 0.0f, 1.0f, 0.0f}, 0.85f, false, false, true},
        {"see-through flag set", {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, true, true, false},
        {"see-through flag clear, threshold ignored", {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, true, false, true},
    };
    shadeInstance(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassShaderParameters parameters = head();
        parameters.useSeeThroughFlag = c.useSeeThroughFlag ? miTRUE : miFALSE;
        parameters.transparencyThreshold = c.threshold;
        const miTag shader = coverage(parameters);
        fbState().transparency = c.transparency;
        fbState().flags = c.seeThrough ? FBS_SEE_THROUGH : 0u;
        // Clears the previous row's value, because a gated run writes nothing and would still read
        // as covered.
        setPass(unwritten);
        run(shader);
        EXPECT_EQ(covered(), c.passes);
    }
}

TEST_F(PassShaderTest, WithoutFrameBufferStateTheGatePassesAndTheRayIsNotContinued) {
    PassShaderParameters gated = head();
    gated.transparencyThreshold = 1.0f;
    const miTag shader = coverage(gated);
    fbState().transparency = {1.0f, 1.0f, 1.0f, 1.0f};
    // Registers a null state in place of the real one. The full transparency set just before would
    // fail a threshold of 1, so a covered result shows that the gate had nothing to read.
    renderContext()->shaderState.set("keloFBState", nullptr, 0, 2);

    shadeInstance(nullptr);
    run(shader);
    EXPECT_TRUE(covered());

    shadeInstance("0");
    setPass(unwritten);
    queueTraces(1);
    run(shader);
    EXPECT_EQ(tracing().pendingTraces(), 1u);
    EXPECT_TRUE(sameColor(pass(), unwritten));
}

TEST_F(PassShaderTest, TheInstancePassMaskDecides) {
    struct Case {
        const char* what;
        const char* mask; // null: the instance has no user data
        miInteger passIndex;
        bool contributes;
    };
    // The mask is a string of hex digits, four passes to a digit, with the lowest bit first. Index
    // 5 is digit 5 / 4 = 1 and bit 5 % 4 = 1, so "0a" includes it because a is binary 1010. An
    // absent or empty mask includes the pass, but a mask that is too short does not. A negative
    // index is refused even without a mask.
    const Case cases[] = {
        {"no mask", nullptr, 5, true},
        {"empty mask", "", 5, true},
        {"bit 1 of the first digit", "2", 1, true},
        {"bit 0 of the first digit", "2", 0, false},
        {"second digit", "0a", 5, true},
        {"upper-case digit", "0A", 4, false},
        {"past the end of the mask", "f", 4, false},
        {"negative pass index", nullptr, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PassShaderParameters parameters = head(c.passIndex);
        parameters.writeBlack = miTRUE;
        const miTag shader = coverage(parameters);
        shadeInstance(c.mask);
        // A start value of 0.5 separates the outcomes: a contributing object changes red alone,
        // while writeBlack sets all four channels to 0.
        setPass({0.5f, 0.5f, 0.5f, 0.5f});
        run(shader);
        EXPECT_TRUE(sameColor(pass(), c.contributes ? miColor{1.0f, 0.5f, 0.5f, 0.5f} : unwritten));
    }
    // Leaves the surface without an instance to look up, which has to count as having no mask.
    state()->instance = 0;
    const miTag shader = coverage();
    setPass(unwritten);
    run(shader);
    EXPECT_TRUE(covered()) << "no instance: no mask";
}

TEST_F(PassShaderTest, ObjectsOutsideThePassContinueTheRayOncePerSample) {
    const miTag first = coverage(head(0));
    const miTag second = createShader("keloPassWorldPosition", withHead<WorldPositionParameters>(head(0)));
    // Hex e is binary 1110, so bit 0 is clear and the object is outside pass 0, the index both
    // shaders use.
    shadeInstance("e");
    const miColor before{0.25f, 0.25f, 0.25f, 0.25f};
    setPass(before);
    fbState().flags = FBS_SEE_THROUGH;
    queueTraces(3);

    run(first);
    EXPECT_EQ(tracing().pendingTraces(), 2u);
    EXPECT_EQ(state()->child->type, miRAY_EYE) << "the ray continues as what it was";
    EXPECT_EQ(fbState().flags, FBS_SEE_THROUGH | FBS_BEHIND_TRACED) << "0x8 is set only during the trace";
    // A different shader on the same sample: the FBS_BEHIND_TRACED flag left by the first run
    // tells it that the ray has already been continued.
    run(second);
    EXPECT_EQ(tracing().pendingTraces(), 2u) << "the sample's ray was already continued";
    EXPECT_TRUE(sameColor(pass(), before));

    // Without a new sample the flag would still stand and this run would not trace either.
    beginSample();
    run(first);
    EXPECT_EQ(tracing().pendingTraces(), 1u) << "a new sample continues again";
}

// The engines that the continued ray reaches reset the FrameBufferState and
// keep their own surface in the base state; the sample's surface gets both
// back, while what the ray wrote into the pass stays.
TEST_F(PassShaderTest, TheContinuedRayLeavesTheSampleAsItFoundIt) {
    const miTag shader = coverage(head(0));
    shadeInstance("e");
    const miColor own{0.5f, 0.25f, 0.125f, 1.0f};
    const miColor behindPass{0.75f, 0.0f, 0.0f, 0.0f};
    auto& accumulators = baseStateField<VornBaseState>(0);
    accumulators.refractionRequest = 1;
    accumulators.glowSum = accumulators.matte = accumulators.transparency = own;
    fbState() = {FBS_SEE_THROUGH, own};
    TraceAnswer answer;
    // Runs in place of the continued ray, while the shader is still waiting in its trace call. It
    // checks the flags as the engines behind would see them, then overwrites everything the shader
    // has to restore. It captures locals by reference, so it has to be used before this test
    // returns.
    answer.standIn = [&](miColor*, miState*) {
        EXPECT_EQ(fbState().flags, FBS_SEE_THROUGH | FBS_TRACING_FOR_PASSES);
        fbState() = {0, unwritten};
        accumulators.refractionRequest = 0;
        accumulators.glowSum = accumulators.matte = accumulators.transparency = unwritten;
        renderContext()->sample.put(passBuffer, behindPass);
        return miTRUE;
    };
    tracing().queueTrace(answer);

    run(shader);
    // The original flag is back and the trace is recorded as done, while FBS_TRACING_FOR_PASSES is
    // gone again.
    EXPECT_EQ(fbState().flags, FBS_SEE_THROUGH | FBS_BEHIND_TRACED);
    EXPECT_TRUE(sameColor(fbState().transparency, own));
    EXPECT_EQ(accumulators.refractionRequest, 1u);
    for (const miColor* kept : {&accumulators.glowSum, &accumulators.matte, &accumulators.transparency}) {
        EXPECT_TRUE(sameColor(*kept, own));
    }
    EXPECT_TRUE(sameColor(pass(), behindPass)) << "the continued ray's pass value stays";
}

TEST_F(PassShaderTest, ChannelsOutsideTheValueTypeAreWrittenBackAsRead) {
    const miTag depth = createShader("keloPassCameraDepth", withHead<CameraDepthParameters>(head()));
    const miTag position = createShader("keloPassWorldPosition", withHead<WorldPositionParameters>(head()));
    shadeInstance(nullptr);
    state()->point = {1.0f, 2.0f, -2.0f};

    setPass({9.0f, 0.5f, 0.25f, 0.75f});
    // Depth is a scalar, the length of {1, 2, -2} = 3, so it replaces red and keeps the other
    // three.
    run(depth);
    EXPECT_TRUE(sameColor(pass(), {3.0f, 0.5f, 0.25f, 0.75f}));
    // Starts from the depth result. Position fills red, green and blue, and the alpha of 0.75
    // survives both runs.
    run(position);
    EXPECT_TRUE(sameColor(pass(), {1.0f, 2.0f, -2.0f, 0.75f}));
}

TEST_F(PassShaderTest, HeadWordsAreReadOnlyWhenNeeded) {
    const miTag shader = coverage();
    // The values are connected after creation, so reads made at init are not counted; an
    // evaluation seen later means that a run asked for the word.
    for (size_t offset :
         {offsetof(PassShaderParameters, nonMaterialPass), offsetof(PassShaderParameters, passIndex),
          offsetof(PassShaderParameters, writeBlack)}) {
        connectValue(shader, offset, miInteger{0});
    }
    connectValue(shader, offsetof(PassShaderParameters, transparencyThreshold), miScalar{0.0f});
    connectValue(shader, offsetof(PassShaderParameters, useSeeThroughFlag), miBoolean{miFALSE});
    shadeInstance(nullptr);
    // Two runs separate a word read on each run, counted twice, from one read at init, counted not
    // at all.
    run(shader);
    run(shader);
    EXPECT_EQ(evaluations(shader, offsetof(PassShaderParameters, nonMaterialPass)), 0) << "read at init only";
    EXPECT_EQ(evaluations(shader, offsetof(PassShaderParameters, passIndex)), 0) << "read at init only";
    EXPECT_EQ(evaluations(shader, offsetof(PassShaderParameters, writeBlack)), 0) << "the object contributes";
    EXPECT_EQ(evaluations(shader, offsetof(PassShaderParameters, useSeeThroughFlag)), 2);
    EXPECT_EQ(evaluations(shader, offsetof(PassShaderParameters, transparencyThreshold)), 2);

    // Switching to the flag and leaving the pass moves the reads: the threshold count stays at 2,
    // and writeBlack is evaluated for the first time, because it matters only to an object outside
    // the pass.
    connectValue(shader, offsetof(PassShaderParameters, useSeeThroughFlag), miBoolean{miTRUE});
    shadeInstance("0");
    run(shader);
    EXPECT_EQ(evaluations(shader, offsetof(PassShaderParameters, transparencyThreshold)), 2)
        << "the see-through flag replaces the threshold";
    EXPECT_EQ(evaluations(shader, offsetof(PassShaderParameters, writeBlack)), 1);
}

} // namespace
