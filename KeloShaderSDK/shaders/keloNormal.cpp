// keloPassNormal: the shading normal in world, camera or object space, not
// normalised.
#include "framework/keloPassShader.h"

// Reads the space on each call, so it may vary over the surface. The normal transforms are used
// instead of the vector ones because under non-uniform scaling a normal needs the inverse
// transpose to stay perpendicular to the surface.
template <typename T, typename P> class NormalComputation {
  public:
    NormalComputation(miState*, const P*) {}
    void compute(miState* state, const P* paras, T& value) const {
        switch (kelo::readParameter(state, paras->space)) {
        case VECTOR_SPACE_CAMERA:
            mi_normal_to_camera(state, &value, &state->normal);
            break;
        case VECTOR_SPACE_OBJECT:
            mi_normal_to_object(state, &value, &state->normal);
            break;
        // Any value besides camera and object gives world space, so the output is set for unknown
        // values too.
        default:
            mi_normal_to_world(state, &value, &state->normal);
            break;
        }
    }
};

using NormalShader = PassShader<miVector, NormalParameters, NormalComputation<miVector, NormalParameters>,
                                PassShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassNormal, NormalShader, miVector)
