// ColorOperationShader: the framework class of the shaders that compute one
// value from evaluated inputs (the colour utilities, blend, the layered
// shader). Besides its result, such a shader can apply its operation to what
// its inputs wrote into the frame buffers at the current trace depth, discard
// that, or write its result into the beauty passes, as its parameter
// frameBufferMode says:
//   1  apply the operation to the value of every frame buffer,
//   2  discard what the inputs wrote,
//   3  as 2, then write the result into PassTypes 0 and 34,
//   any other value leaves the frame buffers as the inputs left them.
// The arithmetic belongs to the Computation type argument, built per call:
//
//   struct Computation : ColorOperationComputation {
//       Computation(miState*, const P*, T* result, miUint recordCount, FrameBufferRecord* records,
//                   PassTypeTable* table);
//       int inputCount() const;
//       // Input i into the record's inputColor (and inputOpacity); other
//       // parameters are read under a PassWriteSuspension.
//       bool evaluate(miState*, const P*, int i, ColorOperationRecord& record);
//       // The operation on one record; accumulates across inputs where it combines them.
//       bool compute(ColorOperationRecord& record, int i);
//       // Stores outputColor as the result and releases what evaluate built.
//       void getResult(T* result, const ColorOperationRecord& record);
//   };
//
// The input loop ends after an input whose evaluate answers false; a
// computation whose compute answer counts too (the layered shader's) sets
// inputLoopNeedsCompute.
#pragma once

#include "foundation/keloParameterList.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "frameBuffers/keloPassWriteSuspension.h"
#include "framework/keloUtilities.h"
#include "shading/keloCompositing.h"

#include <cstddef>
#include <optional>

// Words 0-3 of every colour operation's block: the Material write triple and
// the frame-buffer mode; the computation's inputs follow.
#define KELO_COLOR_OPERATION_HEAD(FIELD, ctx)                                                                \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, integer, frameBufferMode, 1,                                                                  \
          "1 apply the operation to the passes too, 2 discard the inputs' pass values, 3 as 2 and write "    \
          "the result to the beauty, 0 leave the passes")

// The work record of a colour operation.
struct ColorOperationRecord {
    miColor inputColor;    // the input being processed
    miColor inputOpacity;  // an opacity carried with it (0 unless the computation sets it)
    miColor outputColor;   // the result
    miColor outputOpacity; // the opacity that goes with the result
};

static_assert(sizeof(ColorOperationRecord) == 64, "ColorOperationRecord is four colours");

// Defaults of the Computation interface.
class ColorOperationComputation {
  public:
    int inputCount() const { return 1; }
    // Whether a false compute ends the input loop as a false evaluate does.
    static constexpr bool inputLoopNeedsCompute = false;
    // Set when building the computation already ended the call: the shader's answer.
    std::optional<bool> earlyAnswer() const { return std::nullopt; }
};

// What a colour operation clears before its inputs and writes into the beauty
// passes in mode 3.
inline void clearColorOperationResult(miColor& result) {
    result = miColor{0.0f, 0.0f, 0.0f, 0.0f};
}
inline void clearColorOperationResult(miVector& result) {
    result = miVector{0.0f, 0.0f, 0.0f};
}
inline void clearColorOperationResult(miScalar& result) {
    result = 0.0f;
}
// A surface result (the layered shader): only its colour slot.
inline void clearColorOperationResult(SurfaceShaderReturnType& result) {
    result.color = miColor{0.0f, 0.0f, 0.0f, 0.0f};
}
inline miColor colorOperationResultColor(const miColor& result) {
    return result;
}
inline miColor colorOperationResultColor(const miVector& result) {
    return miColor{result.x, result.y, result.z, 0.0f};
}
inline miColor colorOperationResultColor(miScalar result) {
    return miColor{result, 0.0f, 0.0f, 0.0f};
}
inline miColor colorOperationResultColor(const SurfaceShaderReturnType& result) {
    return result.color;
}

namespace kelo {

enum ColorOperationMode : miInteger {
    APPLY_TO_FRAME_BUFFERS = 1,
    DISCARD_FRAME_BUFFERS = 2,
    DISCARD_AND_WRITE_BEAUTY = 3
};

// The frame-buffer records one call works on.
struct ColorOperationBuffers {
    miUint count = 0;
    PassTypeTable* table = nullptr;
    FrameBufferRecord* records = nullptr;
};

// None on shadow rays and without a FrameBufferState; none while writes are suspended.
inline ColorOperationBuffers colorOperationBuffers(miState* state) {
    ColorOperationBuffers buffers;
    if (state->type != miRAY_SHADOW && getFrameBufferState(state) != nullptr) {
        buffers.count = getFrameBufferInfo(state, &buffers.table, &buffers.records);
    }
    if (buffers.count == 0) {
        buffers = ColorOperationBuffers{};
    }
    return buffers;
}

// One work record per frame-buffer record: on the call stack for ordinary
// counts, from the renderer's heap beyond them. Empty when memory runs out.
class ColorOperationWorkRecords {
  public:
    explicit ColorOperationWorkRecords(miUint count) : size(count) {
        if (count > onStackCount) {
            heap = static_cast<ColorOperationRecord*>(
                mi_mem_int_allocate(__FILE__, __LINE__, count * sizeof(ColorOperationRecord)));
            size = heap != nullptr ? count : 0;
        }
        for (miUint k = 0; k < size; ++k) {
            records()[k] = ColorOperationRecord{};
        }
    }
    ~ColorOperationWorkRecords() {
        if (heap != nullptr) {
            mi_mem_int_release(__FILE__, __LINE__, heap);
        }
    }
    ColorOperationWorkRecords(const ColorOperationWorkRecords&) = delete;
    ColorOperationWorkRecords& operator=(const ColorOperationWorkRecords&) = delete;

    bool available() const { return size != 0; }
    ColorOperationRecord* records() { return heap != nullptr ? heap : onStack; }

  private:
    static constexpr miUint onStackCount = 16;
    ColorOperationRecord onStack[onStackCount];
    ColorOperationRecord* heap = nullptr;
    miUint size;
};

} // namespace kelo

template <typename P, typename T, typename Computation, int Version>
class ColorOperationShader : public Material<P, ShaderHelper<P>, Version> {
  public:
    ColorOperationShader(miState* initState, const P* initParameters)
        : Material<P, ShaderHelper<P>, Version>(initState, initParameters) {
        static_assert(offsetof(P, frameBufferMode) == 12, "frameBufferMode is word 3 of the block");
    }

    bool operator()(T* result, miState* callState, const P* callParameters) const {
        if (result == nullptr || callState == nullptr || callParameters == nullptr) {
            return false;
        }
        const kelo::ColorOperationBuffers buffers = kelo::colorOperationBuffers(callState);
        Computation computation(callState, callParameters, result, buffers.count, buffers.records,
                                buffers.table);
        if (const std::optional<bool> answer = computation.earlyAnswer()) {
            return *answer;
        }
        clearColorOperationResult(*result);
        const miInteger mode = kelo::readParameter(callState, callParameters->frameBufferMode);
        ColorOperationRecord main{};
        if (mode == kelo::APPLY_TO_FRAME_BUFFERS && buffers.count != 0) {
            kelo::ColorOperationWorkRecords work(buffers.count);
            if (work.available()) {
                applyToFrameBuffers(computation, result, callState, callParameters, buffers, work.records(),
                                    main);
                return true;
            }
        }
        evaluateInputs(computation, callState, callParameters, main);
        computation.getResult(result, main);
        if (mode == kelo::DISCARD_FRAME_BUFFERS || mode == kelo::DISCARD_AND_WRITE_BEAUTY) {
            forEachLevel(callState, buffers,
                         [](FrameBufferLevel& level, miUint) { level.value = miColor{}; });
        }
        if (mode == kelo::DISCARD_AND_WRITE_BEAUTY && buffers.count != 0) {
            const miColor value = colorOperationResultColor(*result);
            this->writeColorToFrameBuffers(callState, buffers.records, buffers.table, value, PASS_BEAUTY);
            this->writeColorToFrameBuffers(callState, buffers.records, buffers.table, value,
                                           PASS_BEAUTY_NO_SHADOW);
        }
        return true;
    }

  private:
    // Runs f(level, k) on each record's level at the callState's trace depth.
    template <typename F>
    static void forEachLevel(miState* callState, const kelo::ColorOperationBuffers& buffers, F f) {
        for (miUint k = 0; k < buffers.count; ++k) {
            if (FrameBufferLevel* level = kelo::levelAtDepth(callState, buffers.records[k])) {
                f(*level, k);
            }
        }
    }

    static void clearLevel(FrameBufferLevel& level, miUint) {
        level.value = miColor{};
        level.opacity = miColor{};
    }

    // Evaluates input i into the main record and applies the operation to it;
    // false ends the input loop.
    static bool runInput(Computation& computation, miState* callState, const P* callParameters, int i,
                         ColorOperationRecord& main) {
        const bool evaluated = computation.evaluate(callState, callParameters, i, main);
        const bool computed = computation.compute(main, i);
        return evaluated && (computed || !Computation::inputLoopNeedsCompute);
    }

    static void evaluateInputs(Computation& computation, miState* callState, const P* callParameters,
                               ColorOperationRecord& main) {
        for (int i = 0; i < computation.inputCount(); ++i) {
            if (!runInput(computation, callState, callParameters, i, main)) {
                return;
            }
        }
    }

    // Each input writes its passes into cleared levels; the operation then takes
    // every level's value as its input, and the outcome replaces the levels.
    static void applyToFrameBuffers(Computation& computation, T* result, miState* callState,
                                    const P* callParameters, const kelo::ColorOperationBuffers& buffers,
                                    ColorOperationRecord* work, ColorOperationRecord& main) {
        forEachLevel(callState, buffers, clearLevel);
        for (int i = 0; i < computation.inputCount(); ++i) {
            const bool more = runInput(computation, callState, callParameters, i, main);
            forEachLevel(callState, buffers, [&](FrameBufferLevel& level, miUint k) {
                work[k].inputColor = level.value;
                work[k].inputOpacity = main.inputOpacity;
                computation.compute(work[k], i);
                clearLevel(level, k);
            });
            main.inputColor = miColor{};
            main.inputOpacity = miColor{};
            if (!more) {
                break;
            }
        }
        computation.getResult(result, main);
        forEachLevel(callState, buffers, [work](FrameBufferLevel& level, miUint k) {
            level.value = work[k].outputColor;
            level.opacity = work[k].outputOpacity;
        });
    }
};
