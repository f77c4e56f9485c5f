// ShadingEngineTest: a render state with frame-buffer records made by
// keloFrameBufferState from the test's own passes, shading engines whose
// surfaces are scripted (they return a chosen result and write chosen values
// into the records at their trace depth), and rays behind that run a second
// engine on the child state as a renderer would for the next surface.
#pragma once

#include "frameBuffers/keloFrameBufferState.h"
#include "frameBuffers/keloShadingEngineParameters.h"
#include "frame_buffer_data_builder.h"
#include "host_test.h"
#include "kelo/keloFrameBufferWriters.h"
#include "kelo/keloVornBaseState.h"
#include "library_export.h"
#include "shading/keloCompositing.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn::test {

// One frame-buffer record: its PassType and the scene's switches for it.
struct PassSpec {
    miInteger passType = PASS_BEAUTY;
    bool compositeTransparency = true;
    bool holdOutExcluded = false;
    bool excludedInReflection = false;
    bool excludedInRefraction = false;
    bool passThroughReflection = false;
    bool passThroughRefraction = false;
    bool premultiplyByOpacity = false;
};

// The engine's block with room for extra-shader elements after it.
struct EngineBlock {
    ShadingEngineParameters engine;
    miColor moreExtraShaders[3];
};

// What a test engine's surface does besides returning its result: on every
// evaluation it adds writes[k] to record k at the evaluating state's depth,
// then runs onEvaluate.
struct EngineSettings {
    std::map<size_t, miColor> writes{};
    miScalar threshold = 0.0f;
    miInteger colorOnly = 0;
    std::function<void(miState*)> onEvaluate{};
};

inline SurfaceShaderReturnType surfaceResult(const miColor& colour, const miColor& transparency,
                                             miScalar matte = 1.0f) {
    SurfaceShaderReturnType result{};
    result.color = colour;
    result.matteOpacity = {matte, matte, matte, matte};
    result.transparency = transparency;
    return result;
}

inline miColor grey(miScalar v, miScalar a = 1.0f) {
    return {v, v, v, a};
}

class ShadingEngineTest : public HostTest {
  protected:
    void TearDown() override {
        if (stateShader_ != 0) {
            callStateShader(stateShader_, miSHADERSTATE_STATE_EXIT);
        }
        HostTest::TearDown();
    }

    // Begins the render state with one record per pass (in PassType order) and
    // begins a sample. Record k's renderer frame buffer is buffer(k).
    void beginState(const std::vector<PassSpec>& passes) {
        FrameBufferDataBuilder data;
        for (size_t k = 0; k < passes.size(); ++k) {
            const std::string name = "pass" + std::to_string(k);
            buffers_.push_back(addFrameBuffer(name.c_str()));
            FrameBufferInfo& info = data.add(passes[k].passType, addString(name.c_str()));
            info.compositeTransparency = passes[k].compositeTransparency;
            info.holdOutExcluded = passes[k].holdOutExcluded;
            info.excludedInReflection = passes[k].excludedInReflection;
            info.excludedInRefraction = passes[k].excludedInRefraction;
            info.passThroughReflection = passes[k].passThroughReflection;
            info.passThroughRefraction = passes[k].passThroughRefraction;
            info.premultiplyByOpacity = passes[k].premultiplyByOpacity;
        }
        const std::vector<unsigned char> block = data.bytes();
        camera().userData = addUserData(static_cast<const void*>(block.data()), block.size());
        stateShader_ = createStateShader("keloFrameBufferState");
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_STATE_INIT));
        newSample();
        ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_SAMPLE_INIT));
    }

    // The end of the eye-ray sample: level 0 goes into the renderer frame buffers.
    void endSample() { ASSERT_TRUE(callStateShader(stateShader_, miSHADERSTATE_SAMPLE_EXIT, miTRUE)); }

    miUint buffer(size_t k) const { return buffers_.at(k); }

    FrameBufferRecord* records() {
        PassTypeTable* table = nullptr;
        FrameBufferRecord* found = nullptr;
        LIBRARY_EXPORT(getFrameBufferInfo)(state(), &table, &found);
        return found;
    }
    FrameBufferLevel& level(size_t k, size_t depth = 0) { return records()[k].levels[depth]; }
    FrameBufferState& fbState() { return *static_cast<FrameBufferState*>(shaderState("keloFBState")); }
    VornBaseState& base() { return *reinterpret_cast<VornBaseState*>(baseState()); }

    // A shading engine whose surface returns `surface` (a full result).
    miTag createEngine(const SurfaceShaderReturnType& surface, EngineSettings settings = {}) {
        EngineBlock block{};
        block.engine.transparencyThreshold = settings.threshold;
        block.engine.colorOnly = settings.colorOnly;
        const miTag engine = createShader("keloVornShadingEngine", block);
        const miTag value = connectValue(engine, offsetof(EngineBlock, engine.surfaceShader), surface);
        evaluationScripts().set(value, [this, settings](void*, size_t, miState* s) {
            ++surfaceEvaluations;
            for (const auto& [k, colour] : settings.writes) {
                addToRecord(s, k, colour);
            }
            if (settings.onEvaluate) {
                settings.onEvaluate(s);
            }
        });
        return engine;
    }

    // Adds `colour` to record k at the state's depth, as a material's pass write.
    void addToRecord(miState* s, size_t k, const miColor& colour) {
        const miInteger add = 1;
        const miInteger noFlags = 0;
        const miScalar unit = 1.0f;
        const bool noShadow = false;
        LIBRARY_EXPORT(writeColorToFrameBuffer)
        (s, &colour, &records()[k], &add, &noFlags, &unit, &noShadow, nullptr);
    }

    // The material of the shaded object, with a pass mask (null: none).
    miTag shadeMaterial(const char* mask) {
        const miTag material = addItem<miMaterial>(miDB_MATERIAL);
        if (mask != nullptr) {
            item<miMaterial>(material).userData = addUserData(addString(mask));
        }
        state()->material = material;
        return material;
    }

    // The next ray traced hits an object (without a material or a mask) shaded
    // by `engine`; `during` runs on the child state first.
    void queueBehind(miTag engine, std::function<void(miState*)> during = {}) {
        TraceAnswer answer;
        answer.instance = addInstance(addItem<miObject>(miDB_OBJECT));
        answer.distance = 2.0;
        answer.standIn = [this, engine, during](miColor* colour, miState* child) {
            child->material = 0;
            if (during) {
                during(child);
            }
            tracedRayTypes.push_back(child->type);
            const miBoolean shaded = call(engine, colour, child) ? miTRUE : miFALSE;
            return shaded;
        };
        tracing().queueTrace(answer);
    }

    // The next ray traced hits nothing and returns `background`.
    void queueMiss(const miColor& background, std::function<void(miState*)> during = {}) {
        TraceAnswer answer;
        answer.color = background;
        answer.standIn = [this, background, during](miColor* colour, miState* child) {
            if (during) {
                during(child);
            }
            tracedRayTypes.push_back(child->type);
            *colour = background;
            return miTRUE;
        };
        tracing().queueTrace(answer);
    }

    miColor shade(miTag engine) {
        miColor result{};
        EXPECT_TRUE(call(engine, &result));
        return result;
    }

    int surfaceEvaluations = 0;
    std::vector<miInteger> tracedRayTypes;

  private:
    miTag stateShader_ = 0;
    std::vector<miUint> buffers_;
};

inline void expectColor(const miColor& actual, const miColor& expected, const std::string& what,
                        miScalar tolerance = 1e-6f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what << " (red)";
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what << " (green)";
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what << " (blue)";
    EXPECT_NEAR(actual.a, expected.a, tolerance) << what << " (alpha)";
}

} // namespace vorn::test
