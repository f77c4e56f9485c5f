// The block of keloVornRampShader: a surface whose colour, transparency,
// incandescence, highlight and reflection are ramps, with the surface fields
// it shares with the common head at words of its own (108 words).
#pragma once

#include "framework/keloUtilities.h"
#include "kelo/keloRamp.h"
#include "noiseAndRamps/keloRampParameters.h"

#include <cstddef>

#define KELO_RAMP_SHADER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, integer, refractionLimit)                                                                     \
    FIELD(ctx, scalar, refractiveIndex)                                                                      \
    FIELD(ctx, boolean, traceRefractions) /* transparency is traced as refraction rays */                    \
    FIELD(ctx, scalar, diffuse)           /* diffuse weight */                                               \
    FIELD(ctx, scalar, forwardScatter)    /* weights lights behind the surface, as seen from the eye */      \
    ARRAY(ctx, rampColor, colorRamp)                                                                         \
    FIELD(ctx, integer, colorInput)         /* 0 light angle, 1 facing ratio, 2 brightness, 3 normalized */  \
    ARRAY(ctx, rampColor, transparencyRamp) /* by facing ratio */                                            \
    FIELD(ctx, color, ambientColor)                                                                          \
    ARRAY(ctx, rampColor, incandescenceRamp) /* by facing ratio */                                           \
    FIELD(ctx, scalar, translucence)                                                                         \
    FIELD(ctx, scalar, translucenceFocus)                                                                    \
    FIELD(ctx, scalar, translucenceDepth)                                                                    \
    FIELD(ctx, integer, reserved40)                                                                          \
    FIELD(ctx, scalar, glowIntensity)                                                                        \
    FIELD(ctx, scalar, specularGlow) /* glow of the highlight and the reflection */                          \
    FIELD(ctx, boolean, hide)                                                                                \
    FIELD(ctx, scalar, thickness)                                                                            \
    FIELD(ctx, integer, reserved45)                                                                          \
    FIELD(ctx, scalar, fadeDistance)                                                                         \
    FIELD(ctx, scalar, absorption)                                                                           \
    FIELD(ctx, boolean, dispersion)                                                                          \
    FIELD(ctx, scalar, eccentricity)                                                                         \
    FIELD(ctx, scalar, specularity)            /* the highlight's weight */                                  \
    ARRAY(ctx, rampFloat, specularRollOffRamp) /* highlight strength by facing ratio */                      \
    FIELD(ctx, integer, reflectionLimit)                                                                     \
    ARRAY(ctx, rampColor, specularColorRamp) /* highlight colour by ((L.R + 1) / 2)^3 */                     \
    ARRAY(ctx, rampFloat, reflectivityRamp)  /* by facing ratio */                                           \
    ARRAY(ctx, rampColor, environmentRamp)   /* by the mirror direction's height */                          \
    FIELD(ctx, color, reflectedColor)        /* reflected where no reflection ray is traced */               \
    FIELD(ctx, scalar, eyeRaySpecularFactor) /* the highlight on eye rays */                                 \
    FIELD(ctx, vector, normalInput)          /* replaces the shading normal when connected */                \
    FIELD(ctx, integer, matteOpacityMode)    /* 0 none, 1 matteOpacity, 2 opacity x matteOpacity */          \
    FIELD(ctx, scalar, matteOpacity)                                                                         \
    FIELD(ctx, color, indirectInput) /* replaces the gathered indirect light when connected */               \
    FIELD(ctx, color, indirectTint)                                                                          \
    FIELD(ctx, scalar, refractionBlur)                                                                       \
    FIELD(ctx, integer, refractionBlurLimit)                                                                 \
    FIELD(ctx, integer, refractionRays)                                                                      \
    FIELD(ctx, scalar, reflectionBlur)                                                                       \
    FIELD(ctx, integer, reflectionBlurLimit)                                                                 \
    FIELD(ctx, integer, reflectionRays)                                                                      \
    FIELD(ctx, integer, shadowMode) /* 0 plain shadows, 2 flat shadowColor, other values blend towards it */ \
    FIELD(ctx, color, shadowColor)                                                                           \
    FIELD(ctx, scalar, shadowThreshold) /* shadow amount above which shadowColor applies */
KELO_PARAMETER_STRUCT(RampShaderParameters, KELO_RAMP_SHADER_PARAMETERS);

static_assert(offsetof(RampShaderParameters, refractionLimit) == 4 * 3 &&
                  offsetof(RampShaderParameters, forwardScatter) == 4 * 7 &&
                  offsetof(RampShaderParameters, colorRamp) == 4 * 8 &&
                  offsetof(RampShaderParameters, colorInput) == 4 * 16 &&
                  offsetof(RampShaderParameters, transparencyRamp) == 4 * 17 &&
                  offsetof(RampShaderParameters, ambientColor) == 4 * 25 &&
                  offsetof(RampShaderParameters, incandescenceRamp) == 4 * 29 &&
                  offsetof(RampShaderParameters, translucence) == 4 * 37 &&
                  offsetof(RampShaderParameters, glowIntensity) == 4 * 41 &&
                  offsetof(RampShaderParameters, hide) == 4 * 43 &&
                  offsetof(RampShaderParameters, fadeDistance) == 4 * 46 &&
                  offsetof(RampShaderParameters, eccentricity) == 4 * 49,
              "RampShaderParameters: the words up to the highlight");
static_assert(offsetof(RampShaderParameters, specularRollOffRamp) == 4 * 51 &&
                  offsetof(RampShaderParameters, reflectionLimit) == 4 * 56 &&
                  offsetof(RampShaderParameters, specularColorRamp) == 4 * 57 &&
                  offsetof(RampShaderParameters, reflectivityRamp) == 4 * 65 &&
                  offsetof(RampShaderParameters, environmentRamp) == 4 * 70 &&
                  offsetof(RampShaderParameters, reflectedColor) == 4 * 78 &&
                  offsetof(RampShaderParameters, eyeRaySpecularFactor) == 4 * 82 &&
                  offsetof(RampShaderParameters, normalInput) == 4 * 83 &&
                  offsetof(RampShaderParameters, matteOpacityMode) == 4 * 86 &&
                  offsetof(RampShaderParameters, indirectInput) == 4 * 88 &&
                  offsetof(RampShaderParameters, refractionBlur) == 4 * 96 &&
                  offsetof(RampShaderParameters, reflectionRays) == 4 * 101 &&
                  offsetof(RampShaderParameters, shadowMode) == 4 * 102 &&
                  offsetof(RampShaderParameters, shadowColor) == 4 * 103 &&
                  offsetof(RampShaderParameters, shadowThreshold) == 4 * 107 &&
                  sizeof(RampShaderParameters) == 4 * 108,
              "RampShaderParameters: the highlight, reflection and shadow words");
