// keloPassIncidenceCameraNormal: 0 where the camera looks straight at the
// surface, rising to 1 at grazing view; 1 on back faces.
#include "framework/keloPassShader.h"

template <typename T, typename P> class IncidenceCameraNormalComputation {
  public:
    IncidenceCameraNormalComputation(miState*, const P*) {}
    void compute(miState* state, const P*, T& value) const {
        const miScalar facing = -state->dot_nd;
        value = facing < 0.0f ? 1.0f : 1.0f - facing;
    }
};

using IncidenceCameraNormalShader =
    PassShader<miScalar, IncidenceCameraNormalParameters,
               IncidenceCameraNormalComputation<miScalar, IncidenceCameraNormalParameters>,
               PassShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassIncidenceCameraNormal, IncidenceCameraNormalShader, miScalar)
