// LightRecordsTest: a render state whose camera declares the passes a light
// feeds (beauty, a shadowed diffuse pass, a shadow pass), begun and sampled by
// keloFrameBufferState, with ray tracing and shadows on, for the light and
// shadow shaders.
#pragma once

#include "frameBuffers/keloFrameBufferState.h"
#include "frame_buffer_data_builder.h"
#include "host_test.h"
#include "kelo/keloVornBaseState.h"
#include "library_export.h"

#include <vector>

namespace vorn::test {

// SetUp publishes the camera's pass declarations first, then runs the state shader's two init
// calls, and only then fetches the record table that record() and records() read. A derived
// fixture must therefore call this SetUp before it touches a record.
class LightRecordsTest : public HostTest {
  protected:
    // These indices follow the order of the data.add calls in SetUp, so reordering one means
    // reordering the other.
    static constexpr size_t beautyRecord = 0;
    static constexpr size_t diffuseRecord = 1;
    static constexpr size_t shadowRecord = 2;

    void SetUp() override {
        HostTest::SetUp();
        options().trace = miTRUE;
        options().shadow = 'l';
        FrameBufferDataBuilder data;
        for (const char* name : {"beauty", "diffuse", "shadow"}) {
            addFrameBuffer(name);
        }
        data.add(PASS_BEAUTY, addString("beauty"));
        // The diffuse record alone asks for shadows. With a half-blocked light it holds the
        // shadowed mix, while the beauty record keeps the unshadowed colour.
        data.add(PASS_DIFFUSE, addString("diffuse")).includeShadows = 1;
        data.add(PASS_SHADOW, addString("shadow"));
        const std::vector<unsigned char> block = data.bytes();
        camera().userData = addUserData(static_cast<const void*>(block.data()), block.size());
        stateShader_ = createStateShader("keloFrameBufferState");
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_STATE_INIT));
        newSample();
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_SAMPLE_INIT));
        PassTypeTable* table = nullptr;
        count_ = LIBRARY_EXPORT(getFrameBufferInfo)(state(), &table, &records_);
        ASSERT_EQ(count_, 3u);
    }

    void TearDown() override {
        callStateShader(stateShader_, miSHADERSTATE_STATE_EXIT);
        HostTest::TearDown();
    }

    VornBaseState& base() { return *reinterpret_cast<VornBaseState*>(baseState()); }
    miUint recordCount() const { return count_; }
    FrameBufferRecord* records() { return records_; }
    // There is no range check: k must be below recordCount(), which SetUp asserts to be 3.
    FrameBufferRecord& record(size_t k) { return records_[k]; }

    // An instance of the item whose user data carries the hex pass mask.
    miTag instanceWithMask(miTag item, const char* mask) {
        const miTag instance = addInstance(item);
        // The parameter named item hides the inherited member template, hence this->. The user
        // data holds the tag of the mask string, not its characters; mask "2" has bit 1 set and so
        // selects record 1.
        this->item<miInstance>(instance).userData = addUserData(addString(mask));
        return instance;
    }

  private:
    miTag stateShader_ = 0;
    miUint count_ = 0;
    FrameBufferRecord* records_ = nullptr;
};

// Alpha is left out of the comparison, so callers may pass any fourth value in the expected
// colour.
inline void expectRgb(const miColor& actual, const miColor& expected, const char* what,
                      float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

inline void expectRgba(const miColor& actual, const miColor& expected, const char* what,
                       float tolerance = 1e-6f) {
    expectRgb(actual, expected, what, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}

} // namespace vorn::test
