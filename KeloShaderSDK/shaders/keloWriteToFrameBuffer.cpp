// The write-to-buffer shaders: a colour, a vector, a depth or an integer label
// into one custom frame buffer. Each Helper reads its value, operation and
// factor first, then writes with the record's writes-skipped flag lifted, so
// that it reaches its own record even while a shading engine skips all other
// pass writes.
#include "shaders/keloWriteToFrameBuffer.h"
#include "frameBuffers/keloFrameBufferLevels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Lifts the writes-skipped flag of the target record for one write and puts
// back only that flag.
class OwnRecordWrite {
  public:
    explicit OwnRecordWrite(FrameBufferRecord& record)
        : record_(record), skipped_(record.flags & FB_WRITES_SKIPPED) {
        record_.flags &= ~static_cast<miUint>(FB_WRITES_SKIPPED);
    }
    ~OwnRecordWrite() { record_.flags |= skipped_; }
    OwnRecordWrite(const OwnRecordWrite&) = delete;
    OwnRecordWrite& operator=(const OwnRecordWrite&) = delete;

  private:
    FrameBufferRecord& record_;
    miUint skipped_;
};

// The pass writers' flags: scale by the factor, no shadow.
constexpr miInteger scaleByFactor = 1;
constexpr bool noShadow = false;

// The label as the nearest integer (halves away from zero), saturated to the
// 32-bit range; NaN gives 0.
std::int32_t scaledLabel(miInteger label, miScalar factor) {
    const float rounded = std::round(static_cast<float>(label) * factor);
    if (std::isnan(rounded)) {
        return 0;
    }
    if (rounded >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (rounded <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(rounded);
}

// Integer add, multiply or replace on the label's 32 bits; add and multiply
// wrap around instead of overflowing.
std::uint32_t combinedLabel(std::uint32_t current, std::uint32_t label, miInteger operation) {
    switch (operation) {
    case 2:
        return current * label;
    case 3:
        return label;
    default:
        return current + label;
    }
}

// Writes a label into the first word of the level's value, read and stored as
// a signed 32-bit integer.
void writeLabel(miState* state, FrameBufferRecord& record, std::int32_t label, miInteger operation) {
    FrameBufferLevel* level = kelo::levelAtDepth(state, record);
    if (operation == 0 || level == nullptr || (level->flags & LEVEL_CLOSED) != 0 ||
        state->type == miRAY_ENVIRONMENT) {
        return;
    }
    std::uint32_t current = 0;
    std::memcpy(&current, &level->value.r, sizeof current);
    const std::uint32_t combined = combinedLabel(current, static_cast<std::uint32_t>(label), operation);
    std::memcpy(&level->value.r, &combined, sizeof combined);
}

struct WriteToColorBufferHelper {
    // The alpha written is alphaValue, never the colour's own.
    static void write(miState* state, const WriteToColorBufferParameters* paras, FrameBufferRecord& target) {
        const miColor color = kelo::readParameter(state, paras->colorValue);
        const miScalar alpha = kelo::readParameter(state, paras->alphaValue);
        const miInteger operation = kelo::readParameter(state, paras->common.operation);
        const miScalar factor = kelo::readParameter(state, paras->common.factor);
        const miColor value{color.r, color.g, color.b, alpha};
        const OwnRecordWrite ownRecord(target);
        writeColorToFrameBuffer(state, &value, &target, &operation, &scaleByFactor, &factor, &noShadow,
                                nullptr);
    }
};

struct WriteToVectorBufferHelper {
    static void write(miState* state, const WriteToVectorBufferParameters* paras, FrameBufferRecord& target) {
        const miInteger operation = kelo::readParameter(state, paras->common.operation);
        const miScalar factor = kelo::readParameter(state, paras->common.factor);
        const miVector value = kelo::readParameter(state, paras->vectorValue);
        const OwnRecordWrite ownRecord(target);
        writeVectorToFrameBuffer(state, &value, &target, &operation, &scaleByFactor, &factor, &noShadow,
                                 nullptr);
    }
};

struct WriteToDepthBufferHelper {
    static void write(miState* state, const WriteToDepthBufferParameters* paras, FrameBufferRecord& target) {
        const miInteger operation = kelo::readParameter(state, paras->common.operation);
        const miScalar factor = kelo::readParameter(state, paras->common.factor);
        const miScalar value = kelo::readParameter(state, paras->depthValue);
        const OwnRecordWrite ownRecord(target);
        writeScalarToFrameBuffer(state, &value, &target, &operation, &scaleByFactor, &factor, &noShadow,
                                 nullptr);
    }
};

struct WriteToLabelBufferHelper {
    static void write(miState* state, const WriteToLabelBufferParameters* paras, FrameBufferRecord& target) {
        const miInteger operation = kelo::readParameter(state, paras->common.operation);
        const miScalar factor = kelo::readParameter(state, paras->common.factor);
        const miInteger label = kelo::readParameter(state, paras->labelValue);
        const OwnRecordWrite ownRecord(target);
        writeLabel(state, target, scaledLabel(label, factor), operation);
    }
};

template <typename P, typename Helper>
using WriteToBufferShader =
    WriteToFrameBufferShader<P, WriteToFrameBufferReturnType, Helper, kelo::shaderVersion>;

using WriteToColorBufferShader = WriteToBufferShader<WriteToColorBufferParameters, WriteToColorBufferHelper>;
using WriteToVectorBufferShader =
    WriteToBufferShader<WriteToVectorBufferParameters, WriteToVectorBufferHelper>;
using WriteToDepthBufferShader = WriteToBufferShader<WriteToDepthBufferParameters, WriteToDepthBufferHelper>;
using WriteToLabelBufferShader = WriteToBufferShader<WriteToLabelBufferParameters, WriteToLabelBufferHelper>;

} // namespace

KELO_SHADER_EXPORTS(keloVornWriteToColorBuffer, WriteToColorBufferShader, WriteToFrameBufferReturnType)
KELO_SHADER_EXPORTS(keloVornWriteToVectorBuffer, WriteToVectorBufferShader, WriteToFrameBufferReturnType)
KELO_SHADER_EXPORTS(keloVornWriteToDepthBuffer, WriteToDepthBufferShader, WriteToFrameBufferReturnType)
KELO_SHADER_EXPORTS(keloVornWriteToLabelBuffer, WriteToLabelBufferShader, WriteToFrameBufferReturnType)
