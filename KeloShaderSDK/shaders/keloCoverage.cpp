// keloPassCoverage: 1 for every sample of an object that takes part in the pass.
#include "framework/keloPassShader.h"

template <typename T, typename P> class CoverageComputation {
  public:
    CoverageComputation(miState*, const P*) {}
    void compute(miState*, const P*, T& value) const { value = 1.0f; }
};

using CoverageShader =
    PassShader<miScalar, CoverageParameters, CoverageComputation<miScalar, CoverageParameters>,
               PassShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassCoverage, CoverageShader, miScalar)
