// keloPassWorldPosition: the hit point in world space.
#include "framework/keloPassShader.h"

// Stateless: both constructor arguments are ignored.
template <typename T, typename P> class WorldPositionComputation {
  public:
    WorldPositionComputation(miState*, const P*) {}
    void compute(miState* state, const P*, T& value) const {
        // The transform writes its result straight into value, so the shader's result is the
        // world-space point itself; state->point is only the source and no parameter is read.
        mi_point_to_world(state, &value, &state->point);
    }
};

using WorldPositionShader =
    PassShader<miVector, WorldPositionParameters, WorldPositionComputation<miVector, WorldPositionParameters>,
               PassShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassWorldPosition, WorldPositionShader, miVector)
