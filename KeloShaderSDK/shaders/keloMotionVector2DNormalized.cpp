// keloPassMotionVector2DNormalized: the raster motion with x and y mapped from
// [-m, m] onto [outputMin, outputMax] and clamped, m being the largest
// displacement of interest; z optionally holds the mapped magnitude.
#include "frameBuffers/keloRasterMotion.h"
#include "framework/keloPassShader.h"

#include <algorithm>
#include <cmath>

template <typename T, typename P> class MotionVector2DNormalizedComputation {
  public:
    // The camera's image size is taken once here; later camera changes do not move m.
    MotionVector2DNormalizedComputation(miState* state, const P* paras) {
        useImageSize = kelo::readParameter(state, paras->useImageSize) != miFALSE;
        outputMin = kelo::readParameter(state, paras->outputMin);
        outputMax = kelo::readParameter(state, paras->outputMax);
        magnitudeInZ = kelo::readParameter(state, paras->magnitudeInZ) != miFALSE;
        maxDisplacement =
            useImageSize ? imageSize(state) : kelo::readParameter(state, paras->maxDisplacement);
    }

    void compute(miState* state, const P*, T& value) const {
        const miVector motion = kelo::rasterMotion(state);
        value.x = mapped(motion.x);
        value.y = mapped(motion.y);
        value.z = magnitudeInZ ? std::sqrt(value.x * value.x + value.y * value.y) : 0.0f;
    }

  private:
    static miScalar imageSize(const miState* state) {
        if (state->camera == nullptr) {
            return 256.0f;
        }
        return static_cast<miScalar>(std::max(state->camera->xResolution, state->camera->yResolution));
    }

    // Without a positive m every displacement is out of range: negative ones
    // map to the low end, positive ones to the high end, none to the middle.
    miScalar mapped(miScalar v) const {
        miScalar t = 0.5f;
        if (maxDisplacement > 0.0f) {
            t = (v + maxDisplacement) / (2.0f * maxDisplacement);
        } else if (v != 0.0f) {
            t = v > 0.0f ? 1.0f : 0.0f;
        }
        return kelo::clamp(t * (outputMax - outputMin) + outputMin, outputMin, outputMax);
    }

    miScalar maxDisplacement = 0.0f;
    miScalar outputMin = 0.0f;
    miScalar outputMax = 0.0f;
    bool useImageSize = false;
    bool magnitudeInZ = false;
};

using MotionVector2DNormalizedShader =
    PassShader<miVector, MotionVector2DNormalizedParameters,
               MotionVector2DNormalizedComputation<miVector, MotionVector2DNormalizedParameters>,
               PassShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassMotionVector2DNormalized, MotionVector2DNormalizedShader, miVector)
