// keloPassUV: the first two coordinates of texture space 0, and optionally the
// object label in z.
#include "framework/keloPassShader.h"

template <typename T, typename P> class UVComputation {
  public:
    UVComputation(miState* state, const P* paras) : labelInZ(kelo::readParameter(state, paras->labelInZ)) {}

    // A state without texture coordinates gives (0, 0).
    void compute(miState* state, const P*, T& value) const {
        const bool hasCoordinates = state->texList != nullptr && state->textureCount > 0;
        value.x = hasCoordinates ? state->texList[0].x : 0.0f;
        value.y = hasCoordinates ? state->texList[0].y : 0.0f;
        value.z = labelInZ ? static_cast<miScalar>(state->label) : 0.0f;
    }

  private:
    bool labelInZ;
};

using UVShader = PassShader<miVector, UVParameters, UVComputation<miVector, UVParameters>,
                            PassShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassUV, UVShader, miVector)
