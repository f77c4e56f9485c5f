// keloVornBlend: b * color1 + (1 - b) * color2 on all four channels, as a
// ColorOperationShader over two inputs. The blender is read once per call with
// pass writes suspended; an input whose share is exactly 0 is not evaluated, so
// the shader behind it writes no passes.
#include "shaders/keloBlend.h"

using kelo::operator*;
using kelo::operator+;

namespace {

class BlendComputation : public ColorOperationComputation {
  public:
    BlendComputation(miState* state, const BlendParameters* paras, miColor*, miUint count,
                     FrameBufferRecord* records, PassTypeTable*) {
        const PassWriteSuspension suspended(count, records);
        share[0] = kelo::readParameter(state, paras->blender);
        share[1] = 1.0f - share[0];
    }

    int inputCount() const { return 2; }

    bool evaluate(miState* state, const BlendParameters* paras, int i, ColorOperationRecord& record) const {
        record.inputColor =
            share[i] != 0.0f ? kelo::readParameter(state, i == 0 ? paras->color1 : paras->color2) : miColor{};
        return true;
    }

    // Input 0 sets the output, input 1 adds to it.
    bool compute(ColorOperationRecord& record, int i) const {
        const miColor base = i == 0 ? miColor{} : record.outputColor;
        const miColor baseOpacity = i == 0 ? miColor{} : record.outputOpacity;
        record.outputColor = base + share[i] * record.inputColor;
        record.outputOpacity = baseOpacity + share[i] * record.inputOpacity;
        return true;
    }

    void getResult(miColor* result, const ColorOperationRecord& record) const {
        *result = record.outputColor;
    }

  private:
    miScalar share[2] = {1.0f, 0.0f}; // b and 1 - b
};

using BlendShader = ColorOperationShader<BlendParameters, miColor, BlendComputation, kelo::shaderVersion>;

} // namespace

KELO_SHADER_EXPORTS(keloVornBlend, BlendShader, miColor)
