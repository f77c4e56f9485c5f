// keloPassCameraDepth: the hit point's distance from the camera, optionally
// mapped from [nearDepth, farDepth] onto [outputMin, outputMax] and clamped.
#include "framework/keloPassShader.h"

#include <cmath>

template <typename T, typename P> class CameraDepthComputation {
  public:
    CameraDepthComputation(miState* state, const P* paras)
        : remap(kelo::readParameter(state, paras->remap)),
          nearDepth(kelo::readParameter(state, paras->nearDepth)),
          farDepth(kelo::readParameter(state, paras->farDepth)),
          outputMin(kelo::readParameter(state, paras->outputMin)),
          outputMax(kelo::readParameter(state, paras->outputMax)) {
        // Inverted ranges collapse onto their upper end; they are not swapped.
        if (nearDepth > farDepth) {
            nearDepth = farDepth;
        }
        if (outputMin > outputMax) {
            outputMin = outputMax;
        }
    }

    void compute(miState* state, const P*, T& value) const {
        miVector p{0.0f, 0.0f, 0.0f};
        mi_point_to_camera(state, &p, &state->point);
        const miScalar distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        value = remap ? remapped(distance) : distance;
    }

  private:
    miScalar remapped(miScalar distance) const {
        // An empty depth range is a step at farDepth rather than a division by zero.
        if (!(farDepth > nearDepth)) {
            return distance > farDepth ? outputMax : outputMin;
        }
        const miScalar v =
            (distance - nearDepth) / (farDepth - nearDepth) * (outputMax - outputMin) + outputMin;
        return kelo::clamp(v, outputMin, outputMax);
    }

    bool remap;
    miScalar nearDepth;
    miScalar farDepth;
    miScalar outputMin;
    miScalar outputMax;
};

using CameraDepthShader =
    PassShader<miScalar, CameraDepthParameters, CameraDepthComputation<miScalar, CameraDepthParameters>,
               PassShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassCameraDepth, CameraDepthShader, miScalar)
