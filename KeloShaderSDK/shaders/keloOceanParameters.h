// The block of keloVornOceanShader: a surface block of its own (the Default
// policies find their fields under the common names at other words), the
// wave model's fields, the foam and the ocean's refraction settings.
#pragma once

#include "foundation/keloParameterList.h"
#include "kelo/keloRamp.h"
#include "noiseAndRamps/keloRampParameters.h"

#include <cstddef>

// One list that is expanded with different FIELD and ARRAY macros, so layout, defaults and
// descriptions cannot drift apart. A FIELD gives type, name, default and description; an ARRAY has
// no default. GROUP is accepted but not used here. The order of the entries is the memory layout.
// KELO_RGBA and KELO_XYZ keep the commas of a default inside one macro argument. By the limits'
// descriptions, the default refractionLimit of 0 allows no refraction ray, as a level sum is never
// below 0, and reflectionLimit 1 allows reflection rays at level sum 0 alone.
#define KELO_OCEAN_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                      \
    FIELD(ctx, integer, writeOperation, 1, "pass write operation: 0 none, 1 add, 2 multiply, 3 replace")     \
    FIELD(ctx, integer, writeFlags, 0, "bit 0: pass writes are scaled by writeFactor")                       \
    FIELD(ctx, scalar, writeFactor, 1, "scales the pass writes when writeFlags bit 0 is set")                \
    FIELD(ctx, integer, refractionLimit, 0, "refraction rays while reflection + refraction level is below")  \
    FIELD(ctx, scalar, refractiveIndex, 1.33, "also the Fresnel index of the reflection")                    \
    FIELD(ctx, integer, traceRefractions, 0, "the transparency is traced as refraction rays")                \
    FIELD(ctx, scalar, diffuse, 0.6, "diffuse weight, also of the foam's light")                             \
    FIELD(ctx, color, color, KELO_RGBA(0.1, 0.3, 0.35, 1), "water colour")                                   \
    FIELD(ctx, color, transparency, KELO_RGBA(0, 0, 0, 0),                                                   \
          "also the absorption per unit of distance x scale")                                                \
    FIELD(ctx, color, ambientColor, KELO_RGBA(0, 0, 0, 0), "added to the lighting")                          \
    FIELD(ctx, color, incandescence, KELO_RGBA(0, 0, 0, 0), "the colour the water glows with")               \
    FIELD(ctx, scalar, translucence, 0, "0 turns the translucence term off")                                 \
    FIELD(ctx, scalar, translucenceFocus, 0.5, "how narrowly translucence follows the light direction")      \
    FIELD(ctx, scalar, translucenceDepth, 0.5, "how far light passes into the water")                        \
    FIELD(ctx, integer, reserved26, 0, "not read")                                                           \
    FIELD(ctx, scalar, glowIntensity, 0, "the water's glow, times its colour")                               \
    FIELD(ctx, scalar, rayWeightFactor, 0, "raises the ray weight together with the glow")                   \
    FIELD(ctx, integer, reserved29, 0, "not read")                                                           \
    FIELD(ctx, scalar, eccentricity, 0.1, "the highlight's spread")                                          \
    FIELD(ctx, scalar, specularStrength, 1, "the highlight's weight")                                        \
    FIELD(ctx, integer, reflectionLimit, 1, "reflection rays while reflection + refraction level is below")  \
    FIELD(ctx, color, specularColor, KELO_RGBA(0.5, 0.5, 0.5, 1), "a black one turns the reflection off")    \
    FIELD(ctx, scalar, reflectivity, 0.5, "the reflection's weight")                                         \
    ARRAY(ctx, rampColor, environmentRamp, "added to the reflection by the mirror direction's y")            \
    FIELD(ctx, color, reflectedColor, KELO_RGBA(0, 0, 0, 0), "reflected where no reflection ray is traced")  \
    FIELD(ctx, scalar, eyeSpecularFactor, 1, "the highlight on eye rays only")                               \
    FIELD(ctx, vector, normalInput, KELO_XYZ(0, 0, 0), "replaces the shading normal when connected")         \
    FIELD(ctx, integer, matteOpacityMode, 1, "0 none, 1 matteOpacity, 2 opacity x matteOpacity, also foam")  \
    FIELD(ctx, scalar, matteOpacity, 1, "the matte opacity the mode starts from")                            \
    FIELD(ctx, scalar, time, 0, "the time of the waves, seconds")                                            \
    FIELD(ctx, scalar, scale, 1, "positions times scale, heights over it")                                   \
    FIELD(ctx, vector, windDirection, KELO_XYZ(1, 0, 0), "x and y: the wind in the x-z plane")               \
    FIELD(ctx, scalar, driftSpeed, 0, "how fast the pattern drifts with the wind")                           \
    FIELD(ctx, scalar, directionSpread, 0.2, "0: every band along the wind, 1: random directions")           \
    FIELD(ctx, scalar, bandCount, 10, "may be fractional")                                                   \
    FIELD(ctx, scalar, minWavelength, 0.3, "the shortest wave")                                              \
    FIELD(ctx, scalar, maxWavelength, 30, "the longest wave")                                                \
    ARRAY(ctx, rampFloat, heightRamp, "per band, by normalised wavelength")                                  \
    ARRAY(ctx, rampFloat, turbulenceRamp, "turbulence per band, by normalised wavelength")                   \
    ARRAY(ctx, rampFloat, peakingRamp, "peaking per band, by normalised wavelength")                         \
    FIELD(ctx, scalar, heightOffset, 0, "added to the height; may be connected")                             \
    FIELD(ctx, scalar, troughDarkening, 0, "darkens the troughs")                                            \
    FIELD(ctx, color, foamColor, KELO_RGBA(1, 1, 1, 1), "the foam's colour")                                 \
    FIELD(ctx, scalar, foamEmission, 0, "foam is off at or below 0.00001")                                   \
    FIELD(ctx, scalar, foamThreshold, 0, "the steepness threshold is 1 - foamThreshold")                     \
    FIELD(ctx, scalar, foamOffset, 0, "shifts where foam starts")                                            \
    FIELD(ctx, scalar, normalBlur, 0.02, "base distance of the finite-difference normal")                    \
    FIELD(ctx, scalar, waveSpeed, 1, "how fast the waves move")                                              \
    FIELD(ctx, color, indirectInput, KELO_RGBA(0, 0, 0, 0),                                                  \
          "replaces the gathered indirect light when connected")                                             \
    FIELD(ctx, color, indirectTint, KELO_RGBA(0, 0, 0, 0), "tints the indirect light")                       \
    FIELD(ctx, scalar, refractionBlur, 0, "cone half-angle of blurred refraction; 0: sharp")                 \
    FIELD(ctx, integer, refractionBlurLimit, 1, "trace depth up to which refraction is blurred")             \
    FIELD(ctx, integer, refractionRays, 1, "refraction rays of a blurred refraction")                        \
    FIELD(ctx, scalar, reflectionBlur, 0, "cone half-angle of blurred reflection; 0: mirror")                \
    FIELD(ctx, integer, reflectionBlurLimit, 1, "trace depth up to which reflection is blurred")             \
    FIELD(ctx, integer, reflectionRays, 1, "reflection rays of a blurred reflection")                        \
    FIELD(ctx, color, scatterColor, KELO_RGBA(0, 0, 0, 0), "colour of the scattered light")                  \
    FIELD(ctx, scalar, scatterRadius, 0, "0 or less turns scatter off")                                      \
    FIELD(ctx, integer, scatterDensity, 0, "scatter points per unit area")                                   \
    FIELD(ctx, integer, scatterFalloff, 0, "0 constant, 1 linear, 2 quadratic, 3 exponential")               \
    FIELD(ctx, integer, scatterLimit, 0, "scatter points looked up per shading point")                       \
    FIELD(ctx, integer, scatterBuckets, 0, "0 dense cell grid, else hash buckets")                           \
    FIELD(ctx, scalar, footprintFilter, 0, "how much the screen footprint widens and fades the waves")
// The renderer hands the shader this block as raw memory, so the struct must agree word for word
// with the declaration scenes use. A field put in the middle moves all that follow: a scalar
// before diffuse would shift color from 28 to 32. One added at the end changes just the size, from
// 464 to 468. The asserts below check selected offsets, so swapping two neighbours of equal size
// between them, such as foamThreshold and foamOffset, still compiles while the values change
// places.
KELO_PARAMETER_STRUCT(OceanShaderParameters, KELO_OCEAN_PARAMETERS);

// Scalars and integers take 4 bytes and colours 16, without padding. Seven single words put color
// at 28; color and transparency then lead to ambientColor at 28 + 32 = 60, and two more colours to
// translucence at 92. The reserved fields are named after their word, 26 x 4 = 104 and 29 x 4 =
// 116, and hold the places before glowIntensity and eccentricity; dropping one would pull all
// later fields down by 4.
static_assert(offsetof(OceanShaderParameters, traceRefractions) == 20 &&
                  offsetof(OceanShaderParameters, color) == 28 &&
                  offsetof(OceanShaderParameters, ambientColor) == 60 &&
                  offsetof(OceanShaderParameters, translucence) == 92 &&
                  offsetof(OceanShaderParameters, glowIntensity) == 108 &&
                  offsetof(OceanShaderParameters, eccentricity) == 120 &&
                  offsetof(OceanShaderParameters, specularColor) == 132 &&
                  offsetof(OceanShaderParameters, environmentRamp) == 152,
              "OceanShaderParameters: the surface fields and the highlight");
// The colour ramp takes 184 - 152 = 32 bytes, the float ramps 20 each: 8 bytes plus one element,
// of 24 and 12 bytes. That is why heightRamp at 264 leads to peakingRamp at 264 + 2 x 20 = 304
// with turbulenceRamp between them, and to heightOffset at 324. Further ramp entries do not
// enlarge the struct, so they have to be reached through the array access and not by indexing past
// the first. A vector takes 12 bytes, so normalInput at 204 ends at 216, where matteOpacityMode
// starts.
static_assert(offsetof(OceanShaderParameters, reflectedColor) == 184 &&
                  offsetof(OceanShaderParameters, normalInput) == 204 &&
                  offsetof(OceanShaderParameters, time) == 224 &&
                  offsetof(OceanShaderParameters, windDirection) == 232 &&
                  offsetof(OceanShaderParameters, bandCount) == 252 &&
                  offsetof(OceanShaderParameters, heightRamp) == 264 &&
                  offsetof(OceanShaderParameters, peakingRamp) == 304 &&
                  offsetof(OceanShaderParameters, heightOffset) == 324,
              "OceanShaderParameters: the reflection and the waves");
// From foamColor at 332, its 16 bytes and four scalars give waveSpeed at 364. The two indirect
// colours fill 368 to 400, and the six blur settings, three for refraction and three for
// reflection, fill the 24 bytes up to scatterColor at 424. After that colour and five single words
// footprintFilter is the last field, at 460, so the block ends at 464 bytes, or 116 words. The
// size check also catches a field appended behind it, which no offset check would notice.
static_assert(offsetof(OceanShaderParameters, foamColor) == 332 &&
                  offsetof(OceanShaderParameters, waveSpeed) == 364 &&
                  offsetof(OceanShaderParameters, indirectInput) == 368 &&
                  offsetof(OceanShaderParameters, refractionBlur) == 400 &&
                  offsetof(OceanShaderParameters, scatterColor) == 424 &&
                  offsetof(OceanShaderParameters, footprintFilter) == 460 &&
                  sizeof(OceanShaderParameters) == 464,
              "OceanShaderParameters: the foam, the secondary rays and the scatter");
