// keloPassMotionVector2D: the hit point's motion in raster space (z is 0).
#include "frameBuffers/keloRasterMotion.h"
#include "framework/keloPassShader.h"

// Keeps no members: the constructor reads neither state nor parameters, and compute takes the
// motion afresh from the state of the call, so nothing carries over from one hit point to the
// next.
template <typename T, typename P> class MotionVector2DComputation {
  public:
    MotionVector2DComputation(miState*, const P*) {}
    void compute(miState* state, const P*, T& value) const { value = kelo::rasterMotion(state); }
};

using MotionVector2DShader = PassShader<miVector, MotionVector2DParameters,
                                        MotionVector2DComputation<miVector, MotionVector2DParameters>,
                                        PassShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassMotionVector2D, MotionVector2DShader, miVector)
