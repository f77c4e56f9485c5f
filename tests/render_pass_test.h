// RenderPassTest: a render state whose camera declares non-material passes (no
// frame-buffer records), begun and sampled by keloFrameBufferState, for the
// render-pass shaders. Non-material pass 1 is the renderer frame buffer "pass".
#pragma once

#include "frameBuffers/keloPassParameters.h"
#include "frame_buffer_data_builder.h"
#include "host_test.h"

#include <vector>

namespace vorn::test {

inline bool sameColor(const miColor& a, const miColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class RenderPassTest : public HostTest {
  protected:
    static constexpr miColor resultSentinel{0.125f, 0.25f, 0.375f, 0.5f};

    void SetUp() override {
        HostTest::SetUp();
        passBuffer = addFrameBuffer("pass");
        FrameBufferDataBuilder data;
        data.nonMaterialPasses = {addString("unused"), addString("pass")};
        const std::vector<unsigned char> block = data.bytes();
        camera().userData = addUserData(static_cast<const void*>(block.data()), block.size());
        stateShader_ = createStateShader("keloFrameBufferState");
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_STATE_INIT));
        beginSample();
    }

    void TearDown() override {
        callStateShader(stateShader_, miSHADERSTATE_STATE_EXIT);
        HostTest::TearDown();
    }

    void beginSample() {
        newSample();
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_SAMPLE_INIT));
    }

    // The head of a shader filling non-material pass 1.
    static PassShaderParameters head(miInteger passIndex = 0) {
        return {1, passIndex, miFALSE, miFALSE, 0.0f};
    }

    // A block of the shader with this head and every other word 0.
    template <typename Block> static Block withHead(const PassShaderParameters& parameters) {
        Block block{};
        block.head = parameters;
        return block;
    }

    FrameBufferState& fbState() { return *static_cast<FrameBufferState*>(shaderState("keloFBState")); }

    // The state shades an instance with this pass mask (null: no user data at all).
    miTag shadeInstance(const char* mask) {
        const miTag instance = addInstance(addItem<miObject>(miDB_OBJECT));
        if (mask != nullptr) {
            item<miInstance>(instance).userData = addUserData(addString(mask));
        }
        state()->instance = instance;
        return instance;
    }

    // Runs the shader, which must succeed and leave its result alone.
    void run(miTag shader) {
        miColor result = resultSentinel;
        EXPECT_TRUE(call(shader, &result));
        EXPECT_TRUE(sameColor(result, resultSentinel)) << "a render-pass shader never writes its result";
    }

    miColor pass() const { return frameBufferValue(passBuffer); }
    void setPass(const miColor& value) { renderContext()->sample.put(passBuffer, value); }

    miUint passBuffer = 0;

  private:
    miTag stateShader_ = 0;
};

} // namespace vorn::test
