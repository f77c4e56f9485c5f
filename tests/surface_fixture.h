// SurfaceFixture: a host test for the Surface materials, with scripted light
// samples, one frame-buffer record of every material PassType, the probe
// shaders beside the library, and the colour arithmetic their checks use.
#pragma once

#include "frame_buffer_data_builder.h"
#include "host_test.h"
#include "probe_shaders.h"
#include "shading/keloCompositing.h"
#include "surface/keloSurfaceParameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vorn::test {

// The probe light of tests/probe.
struct ProbeLightParameters {
    // The fields are filled by position in queueEndOfSide and the whole struct is passed as the
    // parameter block of "probeLight", so their order and types are part of the contract with that
    // shader.
    miColor color;
    miColor unshadowedColour;
    miScalar shadowFraction;
    miBoolean colorIsRayWeight;
    miBoolean lit;
    miBoolean isAmbient;
};

// Alpha is 0 too, so expectRgba against it also demands a clear alpha, while expectRgb leaves
// alpha unchecked.
constexpr miColor black{0, 0, 0, 0};
// The three channels differ, so a result with channels swapped fails its comparison.
constexpr miColor diffuseColour{0.5f, 0.25f, 1.0f, 1.0f};
constexpr miColor ambientColour{0.2f, 0.4f, 0.1f, 1.0f};
constexpr miColor incandescence{0.1f, 0.05f, 0.2f, 1.0f};
constexpr miColor lightColour{0.6f, 0.5f, 0.4f, 1.0f};
constexpr miScalar diffuseWeight = 0.8f;

// The empty braces zero every parameter not set here. The specular tests copy these bytes over the
// start of their larger blocks, so those must begin with the same layout.
inline LambertParameters lambertBlock() {
    LambertParameters block{};
    block.writeOperation = 1;
    block.writeFactor = 1.0f;
    block.color = diffuseColour;
    block.matteOpacityMode = 1;
    block.matteOpacity = 1.0f;
    block.refractiveIndex = 1.0f;
    block.diffuse = diffuseWeight;
    block.ambientColor = ambientColour;
    block.incandescence = incandescence;
    return block;
}

inline miColor times(const miColor& x, const miColor& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
inline miColor scaled(const miColor& c, miScalar s) {
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}
inline miColor plus(const miColor& x, const miColor& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline miColor opaque(const miColor& c) {
    return {c.r, c.g, c.b, 1.0f};
}
inline miColor grey(miScalar v) {
    return {v, v, v, 1.0f};
}
// The weights sum to 1, so grey(v) gives v; diffuseColour gives 0.15 + 0.1475 + 0.11 = 0.4075.
inline miScalar luminance(const miColor& c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

inline std::string text(const miColor& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// The tolerance is absolute: expected values under 1e-5 cannot be told from black, however wrong
// their ratio. A NaN fails.
inline void expectRgb(const miColor& actual, const miColor& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what << ": " << text(actual);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what << ": " << text(actual);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what << ": " << text(actual);
}

inline void expectRgba(const miColor& actual, const miColor& expected, const std::string& what) {
    expectRgb(actual, expected, what);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what << ": " << text(actual);
}

class SurfaceFixture : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // startOver runs SetUp again on the same object, and tags from the previous host must not
        // enter the new light list.
        lights_.clear();
        host().lifeCycle().addLibrary(&probeShaders());
        state()->dir = {0.0f, -0.6f, -0.8f};
        // The cosine between the unit view ray above and the normal (0, 0, 1). A test that changes
        // dir has to set this to match, as (0, 0, -1) goes with -1.
        state()->dot_nd = -0.8f;
    }

    void TearDown() override {
        // Zero when prepareEveryPass was not called. The exit call needs the host, so it comes
        // before the base TearDown, and the reset keeps a later TearDown from exiting the same tag
        // again.
        if (stateShader_ != 0) {
            callStateShader(stateShader_, miSHADERSTATE_STATE_EXIT);
            stateShader_ = 0;
        }
        HostTest::TearDown();
    }

    // The next case of a table on a fresh host, after the checks of the last one.
    void startOver() {
        // Everything set on the state, options or camera is lost here, so a case makes its own
        // settings after this call.
        TearDown();
        SetUp();
    }

    // Record k receives PassType k, for every type; a sample begun.
    void prepareEveryPass() {
        FrameBufferDataBuilder data;
        for (int type = 0; type < PASS_TYPE_COUNT; ++type) {
            const std::string name = "pass" + std::to_string(type);
            addFrameBuffer(name.c_str());
            // Types are added in ascending order without gaps, which lets pass() use the type
            // itself as the record index.
            data.add(type, addString(name.c_str()));
        }
        const std::vector<unsigned char> block = data.bytes();
        camera().userData = addUserData(static_cast<const void*>(block.data()), block.size());
        // Stored before the first call, so TearDown still sends the exit if an assertion below
        // fails. Such a failure returns from this method only; the calling test goes on unless it
        // checks for it.
        stateShader_ = createStateShader("keloFrameBufferState");
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_STATE_INIT));
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_SAMPLE_INIT));
        ASSERT_NE(shaderState("keloFBInfo"), nullptr);
    }

    // Reads the first reflection level. Needs prepareEveryPass to have succeeded and a type from 0
    // to PASS_TYPE_COUNT - 1.
    miColor pass(int type) {
        return static_cast<FrameBufferRecord*>(shaderState("keloFBInfo"))[type].levels[0].value;
    }
    std::set<int> writtenPasses() {
        std::set<int> written;
        for (int type = 0; type < PASS_TYPE_COUNT; ++type) {
            const miColor c = pass(type);
            // A pass written with all zeros counts as unwritten, but opaque black (0, 0, 0, 1)
            // counts as written through its alpha.
            if (c.r != 0.0f || c.g != 0.0f || c.b != 0.0f || c.a != 0.0f) {
                written.insert(type);
            }
        }
        return written;
    }

    template <typename Block = LambertParameters>
    miTag surface(const Block& block, const char* shader = "keloVornLambert") {
        const miTag tag = createShader(shader, block);
        // Matches the result struct that shade() passes to the call.
        setResultSize(tag, sizeof(SurfaceShaderReturnType));
        return tag;
    }

    // A light instance in the instance's light list.
    miTag addLight() {
        const miTag light = addInstance(addItem<miLight>(miDB_LIGHT));
        lights_.push_back(light);
        tracing().setLightList(lights_);
        return light;
    }
    // A sample of a light of another library: the light data keep their defaults.
    void queueSample(miTag light, miScalar dotNL, const miColor& colour = lightColour) {
        LightSample sample;
        sample.color = colour;
        // The direction stays along the normal whatever dotNL says, so the two can disagree; tests
        // that depend on direction build their own sample.
        sample.direction = {0.0f, 0.0f, 1.0f};
        sample.dotNL = dotNL;
        tracing().queueLightSample(light, sample);
    }
    // A sample whose light shader is the probe light.
    void queueProbeSample(miTag light, miScalar dotNL, const ProbeLightParameters& probe) {
        LightSample sample;
        sample.direction = {0.0f, 0.0f, 1.0f};
        sample.dotNL = dotNL;
        sample.shader = createShader("probeLight", probe);
        tracing().queueLightSample(light, sample);
    }
    // Ends the material's loop over the light (the probe reports the point unlit).
    void queueEndOfSide(miTag light) {
        queueProbeSample(light, 0.0f, ProbeLightParameters{{}, {}, 0.0f, 0, 0, 0});
    }

    SurfaceShaderReturnType shade(miTag shader) {
        // Zeroed first, so a failed call is reported and the checks after it do not read
        // uninitialised values.
        SurfaceShaderReturnType result{};
        EXPECT_TRUE(call(shader, &result));
        return result;
    }

  private:
    miTag stateShader_ = 0;
    std::vector<miTag> lights_;
};

} // namespace vorn::test
