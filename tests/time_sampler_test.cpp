// The motion-blur time sampler: how many samples the temporal contrast asks for,
// when sampling is off, and how the time steps across the shutter interval.
#include "host_test.h"
#include "kelo/keloTimeSampler.h"
#include "library_export.h"

#include <functional>

namespace {

// Runs the exported sampler functions on options that each test adjusts. The base setup opens the
// shutter from 0.2 to 1.0, an interval of 0.8, with a contrast that asks for one sample. The
// init() helper fills the sampler with sevens first, so a field that initialisation leaves alone
// is noticed. It must be called after the options are set, as count and step are derived from
// them.
class TimeSamplerTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        options().shutterDelay = 0.2f;
        options().shutter = 1.0f;
        options().timeContrast = {1.0f, 1.0f, 1.0f, 1.0f};
    }

    TmSampler init(bool enable = true) {
        TmSampler sampler{7, 7, 7.0f};
        LIBRARY_EXPORT(tmsampler_init)(&sampler, state(), enable);
        EXPECT_EQ(sampler.index, 0u);
        return sampler;
    }
};

TEST_F(TimeSamplerTest, TheTemporalContrastSetsTheSampleCount) {
    struct Case {
        miColor contrast;
        miUint count;
        miScalar step; // over the shutter interval of 0.8
    };
    // The smallest of red, green and blue decides; alpha is ignored. The count is its reciprocal,
    // cut to a whole number and held between 1 and 100: 0.3 gives 3, 0.005 gives 100 instead of
    // 200, and 2 gives 1.
    const Case cases[] = {
        {{0.25f, 0.5f, 1.0f, 1.0f}, 4, 0.2f},     {{0.005f, 1.0f, 1.0f, 1.0f}, 100, 0.008f},
        {{2.0f, 2.0f, 2.0f, 2.0f}, 1, 0.8f},      {{0.3f, 0.3f, 0.3f, 1.0f}, 3, 0.8f / 3},
        {{1.0f, 1.0f, 0.01f, 1.0f}, 100, 0.008f}, {{0.5f, 0.5f, 0.5f, 0.0f}, 2, 0.4f},
        {{0.0f, 1.0f, 1.0f, 1.0f}, 1, 0.0f}, // no contrast: no time sampling
    };
    for (const Case& c : cases) {
        options().timeContrast = c.contrast;
        const TmSampler sampler = init();
        EXPECT_EQ(sampler.count, c.count) << c.contrast.r << " " << c.contrast.b;
        EXPECT_FLOAT_EQ(sampler.step, c.step) << c.contrast.r << " " << c.contrast.b;
    }
}

TEST_F(TimeSamplerTest, OneSampleWithoutStepWhenSamplingIsNotWanted) {
    options().timeContrast = {0.25f, 0.25f, 0.25f, 1.0f};
    const TmSampler disabled = init(false);
    EXPECT_EQ(disabled.count, 1u);
    EXPECT_EQ(disabled.step, 0.0f);
    const std::function<void()> reasons[] = {
        [&] { options().shutter = 0.2f; }, // the shutter does not open
        [&] { setQueryAnswer(miQ_RENDER_MODE, miInteger{1}); },
        [&] { setQueryAnswer(miQ_MOTION_STEPS, miInteger{2}); },
        [&] { setQueryFailure(miQ_MOTION_STEPS); },
    };
    for (const auto& reason : reasons) {
        // Each round undoes the previous reason and confirms 4 samples first, so the drop to one
        // sample has a single cause.
        options().shutter = 1.0f;
        queries().clear();
        ASSERT_EQ(init().count, 4u);
        reason();
        const TmSampler sampler = init();
        EXPECT_EQ(sampler.count, 1u);
        EXPECT_EQ(sampler.step, 0.0f);
    }
}

TEST_F(TimeSamplerTest, TheTimeWrapsBackIntoTheShutterInterval) {
    options().timeContrast = {0.25f, 0.25f, 0.25f, 1.0f};
    TmSampler sampler = init();
    ASSERT_FLOAT_EQ(sampler.step, 0.2f);
    // Starts at 0.9. The first step reaches 1.1, past the shutter's end, and wraps by 0.8 to 0.3;
    // the fourth is back at 0.9.
    state()->time = options().shutter - sampler.step / 2;
    const miScalar expected[] = {0.3f, 0.5f, 0.7f, 0.9f};
    int steps = 0;
    while (!LIBRARY_EXPORT(tmsampler_isDone)(&sampler)) {
        LIBRARY_EXPORT(tmsampler_next)(&sampler, state());
        EXPECT_NEAR(state()->time, expected[steps], 1e-6f) << steps;
        ++steps;
    }
    EXPECT_EQ(steps, 4);
}

} // namespace
