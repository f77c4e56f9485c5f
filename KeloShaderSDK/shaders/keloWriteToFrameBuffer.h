// WriteToFrameBufferShader: the framework class of the shaders that write one
// value into one custom frame buffer (a record of PassType 30, chosen by its
// index among those records) at the current trace depth, and pass a colour
// through as their result. The Helper type argument reads the value and writes
// it: `static void write(miState*, const P*, FrameBufferRecord& target)`.
//
// Write modes: 0 never writes; 2 writes only while a shading engine evaluates
// its extra shaders (record 0 has 0x8000) and never sets the result; any other
// mode writes whenever the shader is evaluated and passes the colour through.
#pragma once

#include "foundation/keloParameterList.h"
#include "frameBuffers/keloFrameBufferState.h"
#include "framework/keloUtilities.h"

#include <cstddef>

// Words 0-7 of every write-to-buffer shader's block; the value follows.
#define KELO_WRITE_TO_FRAME_BUFFER_HEAD(FIELD, ctx)                                                          \
    FIELD(ctx, integer, bufferIndex, 0, "index among the custom frame buffers")                              \
    FIELD(ctx, integer, operation, 1, "0 none, 1 add, 2 multiply, 3 replace, any other value add")           \
    FIELD(ctx, integer, writeMode, 0,                                                                        \
          "0 never, 2 only in a shading engine's extra-shader step, others always")                          \
    FIELD(ctx, scalar, factor, 1, "the value is multiplied by it before the write")                          \
    FIELD(ctx, color, passThroughColor, KELO_RGBA(0, 0, 0, 0),                                               \
          "returned unchanged, for chaining the shader into a material")
KELO_PARAMETER_RUN_STRUCT(WriteToFrameBufferParameters, KELO_WRITE_TO_FRAME_BUFFER_HEAD);

#define KELO_WRITE_TO_COLOR_BUFFER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                      \
    GROUP(ctx, WriteToFrameBufferParameters, common, KELO_WRITE_TO_FRAME_BUFFER_HEAD)                        \
    FIELD(ctx, color, colorValue, KELO_RGBA(0, 0, 0, 0), "its alpha is not used")                            \
    FIELD(ctx, scalar, alphaValue, 1, "the alpha written")
KELO_PARAMETER_STRUCT(WriteToColorBufferParameters, KELO_WRITE_TO_COLOR_BUFFER_PARAMETERS);

#define KELO_WRITE_TO_VECTOR_BUFFER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                     \
    GROUP(ctx, WriteToFrameBufferParameters, common, KELO_WRITE_TO_FRAME_BUFFER_HEAD)                        \
    FIELD(ctx, vector, vectorValue, KELO_XYZ(0, 0, 0), "the vector written")
KELO_PARAMETER_STRUCT(WriteToVectorBufferParameters, KELO_WRITE_TO_VECTOR_BUFFER_PARAMETERS);

#define KELO_WRITE_TO_DEPTH_BUFFER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                      \
    GROUP(ctx, WriteToFrameBufferParameters, common, KELO_WRITE_TO_FRAME_BUFFER_HEAD)                        \
    FIELD(ctx, scalar, depthValue, 0, "the depth written")
KELO_PARAMETER_STRUCT(WriteToDepthBufferParameters, KELO_WRITE_TO_DEPTH_BUFFER_PARAMETERS);

#define KELO_WRITE_TO_LABEL_BUFFER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                      \
    GROUP(ctx, WriteToFrameBufferParameters, common, KELO_WRITE_TO_FRAME_BUFFER_HEAD)                        \
    FIELD(ctx, integer, labelValue, 0, "the label written")
KELO_PARAMETER_STRUCT(WriteToLabelBufferParameters, KELO_WRITE_TO_LABEL_BUFFER_PARAMETERS);

static_assert(offsetof(WriteToFrameBufferParameters, operation) == 4 &&
                  offsetof(WriteToFrameBufferParameters, writeMode) == 8 &&
                  offsetof(WriteToFrameBufferParameters, factor) == 12 &&
                  offsetof(WriteToFrameBufferParameters, passThroughColor) == 16 &&
                  sizeof(WriteToFrameBufferParameters) == 32,
              "write-to-buffer parameters: words 0-7");
static_assert(offsetof(WriteToColorBufferParameters, colorValue) == 32 &&
                  offsetof(WriteToColorBufferParameters, alphaValue) == 48 &&
                  sizeof(WriteToColorBufferParameters) == 52,
              "colour buffer value: words 8-12");
static_assert(offsetof(WriteToVectorBufferParameters, vectorValue) == 32 &&
                  sizeof(WriteToVectorBufferParameters) == 44,
              "vector buffer value: words 8-10");
static_assert(offsetof(WriteToDepthBufferParameters, depthValue) == 32 &&
                  sizeof(WriteToDepthBufferParameters) == 36,
              "depth buffer value: word 8");
static_assert(offsetof(WriteToLabelBufferParameters, labelValue) == 32 &&
                  sizeof(WriteToLabelBufferParameters) == 36,
              "label buffer value: word 8");

// The result of every write-to-buffer shader: the pass-through colour.
using WriteToFrameBufferReturnType = miColor;

namespace kelo {

enum WriteMode : miInteger { WRITE_MODE_NEVER = 0, WRITE_MODE_EXTRA_SHADERS = 2 };

// Marks a mode-2 write as under way on record 0 for its lifetime, so that a
// mode-2 shader evaluated for the value writes nothing. Not entered outside the
// extra-shader step or while another mode-2 write is under way.
class ExtraShaderWrite {
  public:
    explicit ExtraShaderWrite(FrameBufferRecord& first)
        : first_(first),
          entered_((first.flags & FB_WRITES_SKIPPED) != 0 && (first.flags & FB_WRITE_TO_BUFFER_GUARD) == 0) {
        if (entered_) {
            first_.flags |= FB_WRITE_TO_BUFFER_GUARD;
        }
    }
    ~ExtraShaderWrite() {
        if (entered_) {
            first_.flags &= ~static_cast<miUint>(FB_WRITE_TO_BUFFER_GUARD);
        }
    }
    ExtraShaderWrite(const ExtraShaderWrite&) = delete;
    ExtraShaderWrite& operator=(const ExtraShaderWrite&) = delete;

    bool entered() const { return entered_; }

  private:
    FrameBufferRecord& first_;
    bool entered_;
};

// The record of custom frame buffer `bufferIndex`, or null outside the custom buffers.
inline FrameBufferRecord* customBufferRecord(miState* state, const WriteToFrameBufferParameters& common,
                                             const PassTypeTable& table, FrameBufferRecord* records) {
    const miInteger index = readParameter(state, common.bufferIndex);
    const PassTypeRange& custom = table.types[PASS_CUSTOM];
    if (index < 0 || index >= custom.count) {
        return nullptr;
    }
    return &records[custom.first + index];
}

} // namespace kelo

template <typename P, typename Result, typename Helper, int Version>
class WriteToFrameBufferShader : public Shader<P, Helper, Version> {
    static_assert(offsetof(P, common) == 0, "a write-to-buffer block begins with the common words");

  public:
    WriteToFrameBufferShader(miState* initState, const P* initParameters)
        : Shader<P, Helper, Version>(initState, initParameters) {}

    // Always succeeds; the result is set only when the colour is passed through.
    bool operator()(Result* result, miState* callState, const P* callParameters) const {
        const miInteger mode = kelo::readParameter(callState, callParameters->common.writeMode);
        if (mode == kelo::WRITE_MODE_NEVER) {
            return true;
        }
        PassTypeTable* table = nullptr;
        FrameBufferRecord* records = nullptr;
        if (getFrameBufferInfo(callState, &table, &records) == 0) {
            return true;
        }
        if (mode != kelo::WRITE_MODE_EXTRA_SHADERS) {
            const miColor passThrough =
                kelo::readParameter(callState, callParameters->common.passThroughColor);
            if (result != nullptr) {
                *result = passThrough;
            }
            write(callState, callParameters, *table, records);
            return true;
        }
        const kelo::ExtraShaderWrite extraShaderWrite(records[0]);
        if (extraShaderWrite.entered()) {
            write(callState, callParameters, *table, records);
        }
        return true;
    }

  private:
    static void write(miState* state, const P* paras, const PassTypeTable& table,
                      FrameBufferRecord* records) {
        if (FrameBufferRecord* target = kelo::customBufferRecord(state, paras->common, table, records)) {
            Helper::write(state, paras, *target);
        }
    }
};
