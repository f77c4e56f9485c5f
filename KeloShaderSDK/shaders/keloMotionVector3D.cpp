// keloPassMotionVector3D: the state's motion vector, unchanged.
#include "framework/keloPassShader.h"

// Stateless like its 2D counterpart, but without a projection: compute copies the vector in the
// space the state holds it in, and a caller wanting another space must convert it.
template <typename T, typename P> class MotionVector3DComputation {
  public:
    MotionVector3DComputation(miState*, const P*) {}
    void compute(miState* state, const P*, T& value) const { value = state->motion; }
};

using MotionVector3DShader = PassShader<miVector, MotionVector3DParameters,
                                        MotionVector3DComputation<miVector, MotionVector3DParameters>,
                                        PassShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassMotionVector3D, MotionVector3DShader, miVector)
