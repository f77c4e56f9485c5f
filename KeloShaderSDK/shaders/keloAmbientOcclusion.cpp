// keloPassAmbientOcclusion: the renderer's ambient occlusion at the hit point,
// as a blend of an occluded and an unoccluded colour, lit by the environment,
// or as the direction the renderer returns, mapped into [0, 1].
#include "foundation/keloVectorMath.h"
#include "framework/keloPassShader.h"
#include "kelo/keloConstants.h"
#include "services/keloReportedCount.h"

#include <cstddef>

// The words of the renderer's occlusion options record that are filled here.
static_assert(offsetof(miAmbientOcclusionOptions, rays) == 4 &&
                  offsetof(miAmbientOcclusionOptions, normal) == 8 &&
                  offsetof(miAmbientOcclusionOptions, cosineSpread) == 20 &&
                  offsetof(miAmbientOcclusionOptions, scale) == 24 &&
                  offsetof(miAmbientOcclusionOptions, maxDistance) == 28 &&
                  offsetof(miAmbientOcclusionOptions, falloff) == 32 &&
                  offsetof(miAmbientOcclusionOptions, cacheFlag) == 36 &&
                  offsetof(miAmbientOcclusionOptions, indirectFlag) == 40 &&
                  offsetof(miAmbientOcclusionOptions, spread) == 44 &&
                  sizeof(miAmbientOcclusionOptions) == 48,
              "occlusion options: twelve words");

namespace {

using kelo::operator*;
using kelo::operator+;

// The value comes unchecked from a parameter: compute gives 1 to 4 a case of their own, and 0 and
// any other number end in its default branch, the blend.
enum OcclusionOutput : miInteger {
    OUTPUT_BLEND = 0,
    OUTPUT_ENVIRONMENT_LIT = 1,
    OUTPUT_WORLD_DIRECTION = 2,
    OUTPUT_CAMERA_DIRECTION = 3,
    OUTPUT_OBJECT_DIRECTION = 4
};

// What one occlusion call is made with and how its answer is shown.
struct OcclusionSettings {
    // Passed to the renderer by address, so it must stay alive until mi_ambient_occlusion returns.
    miAmbientOcclusionOptions options;
    // Blend colour at exposure 1; in the environment-lit mode it tints the environment instead.
    miColor unoccluded;
    miColor occluded;
    bool exposureInAlpha;
    // Kept as a plain integer, not as OcclusionOutput, because the parameter may hold a number
    // outside the enumeration.
    miInteger outputMode;
};

// The settings without custom words: the record's defaults, white over black, the blend.
OcclusionSettings defaultSettings(const miState* state) {
    // The initialiser is positional: record size, rays, normal, cosineSpread, scale, maxDistance,
    // falloff, cacheFlag, indirectFlag, spread. A reordered record would put values into the wrong
    // words, which the offset assertions above catch at compile time. maxDistance, indirectFlag
    // and spread have no parameter in settingsOf, so they keep -1 even with custom settings.
    const miAmbientOcclusionOptions options{
        sizeof(miAmbientOcclusionOptions), -1, state->normal, -2.0f, 1.0f, -1.0f, -1.0f, -1, -1, -1.0f};
    return {options, WHITE, BLACK, false, OUTPUT_BLEND};
}

// Zero and negative values mean "keep the default", so a parameter cannot set a word to 0: a scale
// of 0 leaves 1.0, while 0.5 replaces it. Both arguments deduce T, so the parameter and the word
// must have the same type.
template <typename T> void replaceWhenPositive(T& word, T value) {
    if (value > 0) {
        word = value;
    }
}

// Starts from the defaults and overwrites single words, so a custom block with zeros in its option
// words still yields a complete record. With custom settings off, no parameter after the switch is
// read.
OcclusionSettings settingsOf(miState* state, const AmbientOcclusionParameters& paras) {
    OcclusionSettings settings = defaultSettings(state);
    if (!kelo::readParameter(state, paras.useCustomSettings)) {
        return settings;
    }
    const miInteger rays = kelo::reportedBoundedCount(state, kelo::occlusionRaysLimit,
                                                      kelo::readParameter(state, paras.rayCount));
    // A count of 0 keeps the default of -1 instead of asking the renderer for zero rays.
    if (rays != 0) {
        settings.options.rays = rays;
    }
    settings.unoccluded = kelo::readParameter(state, paras.unoccludedColor);
    // The alpha of the connected colours is discarded: 1 here and 0 for the occluded colour make
    // alpha agree with exposure when compute returns one of them whole.
    settings.unoccluded.a = 1.0f;
    settings.occluded = kelo::readParameter(state, paras.occludedColor);
    settings.occluded.a = 0.0f;
    replaceWhenPositive(settings.options.cosineSpread, kelo::readParameter(state, paras.optionWord5));
    replaceWhenPositive(settings.options.scale, kelo::readParameter(state, paras.optionWord6));
    replaceWhenPositive(settings.options.falloff, kelo::readParameter(state, paras.optionWord8));
    // Replaces the shading normal put there by defaultSettings, so occlusion is sampled around the
    // mirror direction instead.
    if (kelo::readParameter(state, paras.useReflectionDirection)) {
        mi_reflection_dir(&settings.options.normal, state);
    }
    replaceWhenPositive(settings.options.cacheFlag, kelo::readParameter(state, paras.optionWord9));
    settings.exposureInAlpha = kelo::readParameter(state, paras.exposureInAlpha) != miFALSE;
    settings.outputMode = kelo::readParameter(state, paras.outputMode);
    return settings;
}

// A unit direction as a colour: each component mapped from [-1, 1] onto [0, 1].
miColor directionColor(const miVector& v) {
    // The direction (0, 0, 1) becomes (0.5, 0.5, 1). The alpha of 0 does not reach the result,
    // since compute writes its own.
    return {(v.x + 1.0f) * 0.5f, (v.y + 1.0f) * 0.5f, (v.z + 1.0f) * 0.5f, 0.0f};
}

using NormalTransform = void (*)(miState*, miVector*, const miVector*);

// The returned world-space direction, as a normal of another space.
miColor directionColorIn(miState* state, const miVector& worldDirection, NormalTransform toSpace) {
    // The transforms passed as toSpace start from internal space, hence the detour from world
    // through internal. The result is normalised afterwards because a scaling transform changes
    // the length, and directionColor needs components within [-1, 1].
    miVector internal{0.0f, 0.0f, 0.0f};
    miVector inSpace{0.0f, 0.0f, 0.0f};
    mi_normal_from_world(state, &internal, &worldDirection);
    toSpace(state, &inSpace, &internal);
    return directionColor(kelo::normalised(inSpace));
}

// The occluded colour is added in full, not weighted by 1 - exposure as in the blend. With
// environment 0.8, unoccluded 1, occluded 0.1 and exposure 0.5, a channel gives 0.8 * 1 * 0.5 +
// 0.1 = 0.5; at exposure 0 only the occluded colour is left.
miColor environmentLit(miState* state, miVector direction, const OcclusionSettings& settings,
                       miScalar exposure) {
    miColor environment{0.0f, 0.0f, 0.0f, 0.0f};
    mi_trace_environment(&environment, state, &direction);
    return environment * settings.unoccluded * exposure + settings.occluded;
}

} // namespace

// Holds no data: the constructor ignores its arguments and the settings are rebuilt from the
// parameters on every call, so nothing carries over between samples.
template <typename T, typename P> class AmbientOcclusionComputation {
  public:
    AmbientOcclusionComputation(miState*, const P*) {}

    void compute(miState* state, const P* paras, T& value) const {
        const OcclusionSettings settings = settingsOf(state, *paras);
        miVector direction{0.0f, 0.0f, 0.0f};
        // The call yields two results: the returned scalar, turned round here so that 1 means
        // unoccluded, and the direction, which every mode but the blend uses.
        const miScalar exposure = 1.0f - mi_ambient_occlusion(state, &settings.options, &direction);
        miColor rgb{0.0f, 0.0f, 0.0f, 0.0f};
        switch (settings.outputMode) {
        case OUTPUT_ENVIRONMENT_LIT:
            rgb = environmentLit(state, direction, settings, exposure);
            break;
        case OUTPUT_WORLD_DIRECTION:
            rgb = directionColor(direction);
            break;
        case OUTPUT_CAMERA_DIRECTION:
            rgb = directionColorIn(state, direction, mi_normal_to_camera);
            break;
        case OUTPUT_OBJECT_DIRECTION:
            rgb = directionColorIn(state, direction, mi_normal_to_object);
            break;
        default:
            // The ends of the blend are the two colours with their own alpha.
            if (exposure == 0.0f) {
                value = settings.occluded;
                return;
            }
            // Catches values above 1 too, which would otherwise give the occluded colour a
            // negative weight in the blend below.
            if (exposure >= 1.0f) {
                value = settings.unoccluded;
                return;
            }
            // At exposure 0.75 this is a quarter of the occluded colour plus three quarters of the
            // unoccluded one. The blended alpha is dropped below.
            rgb = settings.occluded * (1.0f - exposure) + settings.unoccluded * exposure;
            break;
        }
        // Reached by every mode except the two blend ends, which have already returned with their
        // colour's alpha.
        value = {rgb.r, rgb.g, rgb.b, settings.exposureInAlpha ? exposure : 1.0f};
    }
};

using AmbientOcclusionShader = PassShader<miColor, AmbientOcclusionParameters,
                                          AmbientOcclusionComputation<miColor, AmbientOcclusionParameters>,
                                          AOShaderEyeRayFilter, kelo::shaderVersion>;

KELO_SHADER_EXPORTS(keloPassAmbientOcclusion, AmbientOcclusionShader, miColor)
