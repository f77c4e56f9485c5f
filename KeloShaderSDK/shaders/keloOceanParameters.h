// The block of keloVornOceanShader: a surface block of its own (the Default
// policies find their fields under the common names at other words), the
// wave model's fields, the foam and the ocean's refraction settings.
#pragma once

#include "foundation/keloParameterList.h"
#include "kelo/keloRamp.h"
#include "noiseAndRamps/keloRampParameters.h"

#include <cstddef>

#define KELO_OCEAN_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                      \
    FIELD(ctx, integer, writeOperation) /* pass write operation: 0 none, 1 add, 2 multiply, 3 replace */     \
    FIELD(ctx, integer, writeFlags)     /* bit 0: pass writes are scaled by writeFactor */                   \
    FIELD(ctx, scalar, writeFactor)                                                                          \
    FIELD(ctx, integer, refractionLimit)  /* refraction rays while reflection + refraction level is below */ \
    FIELD(ctx, scalar, refractiveIndex)   /* also the Fresnel index of the reflection */                     \
    FIELD(ctx, integer, traceRefractions) /* the transparency is traced as refraction rays */                \
    FIELD(ctx, scalar, diffuse)           /* diffuse weight, also of the foam's light */                     \
    FIELD(ctx, color, color)              /* water colour */                                                 \
    FIELD(ctx, color, transparency)       /* also the absorption per unit of distance x scale */             \
    FIELD(ctx, color, ambientColor)                                                                          \
    FIELD(ctx, color, incandescence)                                                                         \
    FIELD(ctx, scalar, translucence) /* 0 turns the translucence term off */                                 \
    FIELD(ctx, scalar, translucenceFocus)                                                                    \
    FIELD(ctx, scalar, translucenceDepth)                                                                    \
    FIELD(ctx, integer, reserved26)                                                                          \
    FIELD(ctx, scalar, glowIntensity)                                                                        \
    FIELD(ctx, scalar, rayWeightFactor) /* raises the ray weight together with the glow */                   \
    FIELD(ctx, integer, reserved29)                                                                          \
    FIELD(ctx, scalar, eccentricity)                                                                         \
    FIELD(ctx, scalar, specularStrength)                                                                     \
    FIELD(ctx, integer, reflectionLimit)                                                                     \
    FIELD(ctx, color, specularColor) /* a black one turns the reflection off */                              \
    FIELD(ctx, scalar, reflectivity)                                                                         \
    ARRAY(ctx, rampColor, environmentRamp) /* added to the reflection by the mirror direction's y */         \
    FIELD(ctx, color, reflectedColor)                                                                        \
    FIELD(ctx, scalar, eyeSpecularFactor) /* the highlight on eye rays only */                               \
    FIELD(ctx, vector, normalInput)       /* replaces the shading normal when connected */                   \
    FIELD(ctx, integer, matteOpacityMode) /* 2 also lets foam make the matte opaque */                       \
    FIELD(ctx, scalar, matteOpacity)                                                                         \
    FIELD(ctx, scalar, time)                                                                                 \
    FIELD(ctx, scalar, scale)         /* positions times scale, heights over it */                           \
    FIELD(ctx, vector, windDirection) /* x and y: the wind in the x-z plane */                               \
    FIELD(ctx, scalar, driftSpeed)                                                                           \
    FIELD(ctx, scalar, directionSpread) /* 0: every band along the wind, 1: random directions */             \
    FIELD(ctx, scalar, bandCount)       /* may be fractional */                                              \
    FIELD(ctx, scalar, minWavelength)                                                                        \
    FIELD(ctx, scalar, maxWavelength)                                                                        \
    ARRAY(ctx, rampFloat, heightRamp) /* per band, by normalised wavelength */                               \
    ARRAY(ctx, rampFloat, turbulenceRamp)                                                                    \
    ARRAY(ctx, rampFloat, peakingRamp)                                                                       \
    FIELD(ctx, scalar, heightOffset) /* added to the height; may be connected */                             \
    FIELD(ctx, scalar, troughDarkening)                                                                      \
    FIELD(ctx, color, foamColor)                                                                             \
    FIELD(ctx, scalar, foamEmission)  /* foam is off at or below 0.00001 */                                  \
    FIELD(ctx, scalar, foamThreshold) /* the steepness threshold is 1 - foamThreshold */                     \
    FIELD(ctx, scalar, foamOffset)                                                                           \
    FIELD(ctx, scalar, normalBlur) /* base distance of the finite-difference normal */                       \
    FIELD(ctx, scalar, waveSpeed)                                                                            \
    FIELD(ctx, color, indirectInput)                                                                         \
    FIELD(ctx, color, indirectTint)                                                                          \
    FIELD(ctx, scalar, refractionBlur)                                                                       \
    FIELD(ctx, integer, refractionBlurLimit)                                                                 \
    FIELD(ctx, integer, refractionRays)                                                                      \
    FIELD(ctx, scalar, reflectionBlur)                                                                       \
    FIELD(ctx, integer, reflectionBlurLimit)                                                                 \
    FIELD(ctx, integer, reflectionRays)                                                                      \
    FIELD(ctx, color, scatterColor)                                                                          \
    FIELD(ctx, scalar, scatterRadius)                                                                        \
    FIELD(ctx, integer, scatterDensity)                                                                      \
    FIELD(ctx, integer, scatterFalloff)                                                                      \
    FIELD(ctx, integer, scatterLimit)                                                                        \
    FIELD(ctx, integer, scatterBuckets)                                                                      \
    FIELD(ctx, scalar, footprintFilter) /* how much the screen footprint widens and fades the waves */
KELO_PARAMETER_STRUCT(OceanShaderParameters, KELO_OCEAN_PARAMETERS);

static_assert(offsetof(OceanShaderParameters, traceRefractions) == 20 &&
                  offsetof(OceanShaderParameters, color) == 28 &&
                  offsetof(OceanShaderParameters, ambientColor) == 60 &&
                  offsetof(OceanShaderParameters, translucence) == 92 &&
                  offsetof(OceanShaderParameters, glowIntensity) == 108 &&
                  offsetof(OceanShaderParameters, eccentricity) == 120 &&
                  offsetof(OceanShaderParameters, specularColor) == 132 &&
                  offsetof(OceanShaderParameters, environmentRamp) == 152,
              "OceanShaderParameters: the surface fields and the highlight");
static_assert(offsetof(OceanShaderParameters, reflectedColor) == 184 &&
                  offsetof(OceanShaderParameters, normalInput) == 204 &&
                  offsetof(OceanShaderParameters, time) == 224 &&
                  offsetof(OceanShaderParameters, windDirection) == 232 &&
                  offsetof(OceanShaderParameters, bandCount) == 252 &&
                  offsetof(OceanShaderParameters, heightRamp) == 264 &&
                  offsetof(OceanShaderParameters, peakingRamp) == 304 &&
                  offsetof(OceanShaderParameters, heightOffset) == 324,
              "OceanShaderParameters: the reflection and the waves");
static_assert(offsetof(OceanShaderParameters, foamColor) == 332 &&
                  offsetof(OceanShaderParameters, waveSpeed) == 364 &&
                  offsetof(OceanShaderParameters, indirectInput) == 368 &&
                  offsetof(OceanShaderParameters, refractionBlur) == 400 &&
                  offsetof(OceanShaderParameters, scatterColor) == 424 &&
                  offsetof(OceanShaderParameters, footprintFilter) == 460 &&
                  sizeof(OceanShaderParameters) == 464,
              "OceanShaderParameters: the foam, the secondary rays and the scatter");
