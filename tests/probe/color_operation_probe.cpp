// Colour operations of the tests' own over the ColorOperationShader template,
// and a material that writes its colour into passes to serve as their input.
#include "framework/keloColorOperationShader.h"

using kelo::operator*;
using kelo::operator+;

namespace {

// Starts with the same four fields as the other colour operation blocks here. The renderer fills
// the block by the shader's declared parameter order, so fields must not be moved without changing
// that declaration.
struct ProbeClampParameters {
    miInteger writeOperation;
    miInteger writeFlags;
    miScalar writeFactor;
    miInteger frameBufferMode;
    miColor input;
    miColor minimum;
    miColor maximum;
};

// Clamps every channel to [minimum, maximum]; the range is read with pass writes suspended.
class ProbeClampComputation : public ColorOperationComputation {
  public:
    // Keeps the count and the records only so that evaluate can suspend pass writes.
    ProbeClampComputation(miState*, const ProbeClampParameters*, miColor*, miUint count,
                          FrameBufferRecord* records, PassTypeTable*)
        : recordCount(count), record0(records) {}

    // Stores the range in members for compute, so it must run first; that is also why this method
    // is not const.
    bool evaluate(miState* state, const ProbeClampParameters* paras, int, ColorOperationRecord& record) {
        record.inputColor = kelo::readParameter(state, paras->input);
        // Declared after the input is read, so passes written by the input's shader still go
        // through. It stays in force until the function returns, covering both range reads.
        PassWriteSuspension suspended(recordCount, record0);
        minimum = kelo::readParameter(state, paras->minimum);
        maximum = kelo::readParameter(state, paras->maximum);
        return true;
    }

    // Alpha is clamped like the colours: with a range of 0 to 1 an input channel of 1.5 becomes 1.
    // The opacity passes through unchanged.
    bool compute(ColorOperationRecord& record, int) const {
        const miColor& x = record.inputColor;
        record.outputColor = {kelo::clamp(x.r, minimum.r, maximum.r), kelo::clamp(x.g, minimum.g, maximum.g),
                              kelo::clamp(x.b, minimum.b, maximum.b), kelo::clamp(x.a, minimum.a, maximum.a)};
        record.outputOpacity = record.inputOpacity;
        return true;
    }

    void getResult(miColor* result, const ColorOperationRecord& record) const {
        *result = record.outputColor;
    }

  private:
    miUint recordCount;
    FrameBufferRecord* record0;
    // Filled by evaluate; until then the range is zero to zero.
    miColor minimum{};
    miColor maximum{};
};

struct ProbeLuminanceParameters {
    miInteger writeOperation;
    miInteger writeFlags;
    miScalar writeFactor;
    miInteger frameBufferMode;
    miColor input;
};

// The luminance in all four channels; a float result.
class ProbeLuminanceComputation : public ColorOperationComputation {
  public:
    ProbeLuminanceComputation(miState*, const ProbeLuminanceParameters*, miScalar*, miUint,
                              FrameBufferRecord*, PassTypeTable*) {}

    // Needs no write suspension, since the input is the only parameter it reads and its passes are
    // meant to go through.
    bool evaluate(miState* state, const ProbeLuminanceParameters* paras, int,
                  ColorOperationRecord& record) const {
        record.inputColor = kelo::readParameter(state, paras->input);
        return true;
    }

    // Alpha receives the luminance too, so the input's own alpha is lost.
    bool compute(ColorOperationRecord& record, int) const {
        const miScalar l = kelo::luminance(record.inputColor);
        record.outputColor = {l, l, l, l};
        record.outputOpacity = record.inputOpacity;
        return true;
    }

    // The compute step gives all four channels the same value, so red can stand for any of them.
    void getResult(miScalar* result, const ColorOperationRecord& record) const {
        *result = record.outputColor.r;
    }
};

struct ProbeVectorParameters {
    miInteger writeOperation;
    miInteger writeFlags;
    miScalar writeFactor;
    miInteger frameBufferMode;
    miVector input;
};

// Twice the input vector; a vector result.
class ProbeVectorComputation : public ColorOperationComputation {
  public:
    ProbeVectorComputation(miState*, const ProbeVectorParameters*, miVector*, miUint, FrameBufferRecord*,
                           PassTypeTable*) {}

    bool evaluate(miState* state, const ProbeVectorParameters* paras, int,
                  ColorOperationRecord& record) const {
        const miVector v = kelo::readParameter(state, paras->input);
        // A vector has no fourth component, so alpha is set to 0 and stays 0 when doubled.
        record.inputColor = {v.x, v.y, v.z, 0.0f};
        return true;
    }

    // Doubles all four channels, so {1, 2, 3} comes out as {2, 4, 6} with alpha 0. It does not
    // touch the output opacity.
    bool compute(ColorOperationRecord& record, int) const {
        record.outputColor = 2.0f * record.inputColor;
        return true;
    }

    void getResult(miVector* result, const ColorOperationRecord& record) const {
        *result = {record.outputColor.r, record.outputColor.g, record.outputColor.b};
    }
};

struct ProbeSumParameters {
    miInteger writeOperation;
    miInteger writeFlags;
    miScalar writeFactor;
    miInteger frameBufferMode;
    miColor first;
    miColor second;
    miInteger stopAfterFirst;
    // Taken straight from the block in the constructor, whereas stopAfterFirst goes through
    // readParameter on evaluation.
    miInteger refuseFirstCompute;
};

// The sum of two inputs, each carrying opacity 0.5; the second is skipped
// when stopAfterFirst is set. With refuseFirstCompute, compute answers false
// for the first input (after adding it).
class ProbeSumComputation : public ColorOperationComputation {
  public:
    ProbeSumComputation(miState*, const ProbeSumParameters* paras, miColor*, miUint count,
                        FrameBufferRecord* records, PassTypeTable*)
        : recordCount(count), record0(records), refuseFirst(paras->refuseFirstCompute != 0) {}

    // The index i given to evaluate and compute is therefore 0 or 1.
    int inputCount() const { return 2; }

    // Answers false only for input 0 with stopAfterFirst set.
    bool evaluate(miState* state, const ProbeSumParameters* paras, int i,
                  ColorOperationRecord& record) const {
        record.inputColor = kelo::readParameter(state, i == 0 ? paras->first : paras->second);
        record.inputOpacity = {0.5f, 0.5f, 0.5f, 0.5f};
        // Comes after the input is read, so that only the stopAfterFirst lookup runs without pass
        // writes.
        PassWriteSuspension suspended(recordCount, record0);
        // For the second input the left side is already true, so stopAfterFirst is not read again.
        return i != 0 || kelo::readParameter(state, paras->stopAfterFirst) == 0;
    }

    // Adds to the outputs instead of overwriting them, so both inputs must share one record whose
    // outputs begin at zero. Inputs of 0.25 and 0.5 then give 0.75, and the opacities 0.5 + 0.5 =
    // 1.
    bool compute(ColorOperationRecord& record, int i) const {
        record.outputColor = record.outputColor + record.inputColor;
        record.outputOpacity = record.outputOpacity + record.inputOpacity;
        // The addition above has already happened, so a refused first input still counts in the
        // sum.
        return i != 0 || !refuseFirst;
    }

    void getResult(miColor* result, const ColorOperationRecord& record) const {
        *result = record.outputColor;
    }

  private:
    miUint recordCount;
    FrameBufferRecord* record0;
    bool refuseFirst;
};

// The same sum with the layered shader's loop: a false compute ends it too.
class ProbeLayeredSumComputation : public ProbeSumComputation {
  public:
    using ProbeSumComputation::ProbeSumComputation;
    // With refuseFirstCompute set, inputs of 0.25 and 0.5 give 0.25 here, where the plain sum goes
    // on to 0.75.
    static constexpr bool inputLoopNeedsCompute = true;
};

struct ProbePassWriterParameters {
    miInteger writeOperation;
    miInteger writeFlags;
    miScalar writeFactor;
    miColor value;
};

// A material that adds its colour to the beauty and diffuse passes and returns it.
class ProbePassWriter
    : public Material<ProbePassWriterParameters, ShaderHelper<ProbePassWriterParameters>, 2> {
  public:
    using Material::Material;

    // Evaluates the colour once and uses it for both passes and the result, so they cannot differ.
    bool operator()(miColor* result, miState* callState,
                    const ProbePassWriterParameters* callParameters) const {
        const miColor value = kelo::readParameter(callState, callParameters->value);
        PassTypeTable* table = nullptr;
        FrameBufferRecord* records = nullptr;
        // A zero answer means there are no passes to write; the pointers are then not used and the
        // colour is still returned.
        if (getFrameBufferInfo(callState, &table, &records) != 0) {
            writeColorToFrameBuffers(callState, records, table, value, PASS_BEAUTY);
            writeColorToFrameBuffers(callState, records, table, value, PASS_DIFFUSE);
        }
        *result = value;
        return true;
    }
};

using ProbeClamp = ColorOperationShader<ProbeClampParameters, miColor, ProbeClampComputation, 2>;
using ProbeLuminance = ColorOperationShader<ProbeLuminanceParameters, miScalar, ProbeLuminanceComputation, 2>;
using ProbeVector = ColorOperationShader<ProbeVectorParameters, miVector, ProbeVectorComputation, 2>;
using ProbeSum = ColorOperationShader<ProbeSumParameters, miColor, ProbeSumComputation, 2>;
using ProbeLayeredSum = ColorOperationShader<ProbeSumParameters, miColor, ProbeLayeredSumComputation, 2>;

} // namespace

// The last argument of each export has to match the result type in the shader's alias: miScalar
// for the luminance, miVector for the vector and miColor for the rest.
KELO_SHADER_EXPORTS(probeClamp, ProbeClamp, miColor)
KELO_SHADER_EXPORTS(probeLuminance, ProbeLuminance, miScalar)
KELO_SHADER_EXPORTS(probeVector, ProbeVector, miVector)
KELO_SHADER_EXPORTS(probeSum, ProbeSum, miColor)
KELO_SHADER_EXPORTS(probeLayeredSum, ProbeLayeredSum, miColor)
KELO_SHADER_EXPORTS(probePassWriter, ProbePassWriter, miColor)
