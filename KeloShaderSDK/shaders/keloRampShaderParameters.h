// The block of keloVornRampShader: a surface whose colour, transparency,
// incandescence, highlight and reflection are ramps, with the surface fields
// it shares with the common head at words of its own (108 words).
#pragma once

#include "framework/keloUtilities.h"
#include "kelo/keloRamp.h"
#include "noiseAndRamps/keloRampParameters.h"

#include <cstddef>

// Lists the parameters of a ramp-driven surface once, in memory order, as entries for macros that
// the user of the list passes in. The struct below is built from that list, and the two assertions
// then hold its layout to fixed word positions, so the order and size of the entries matter as
// much as their names. FIELD entries carry a default, while ARRAY entries, the ramps, have none.
// Entries follow one another without separators, and each line but the last must end in a
// backslash. A // comment inside the list would swallow the rest of it, because lines are joined
// before comments are removed.
#define KELO_RAMP_SHADER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, integer, refractionLimit, 0, "refraction rays while reflection + refraction level is below")  \
    FIELD(ctx, scalar, refractiveIndex, 1, "the relative index of refraction")                               \
    FIELD(ctx, boolean, traceRefractions, false, "transparency is traced as refraction rays")                \
    FIELD(ctx, scalar, diffuse, 0.8, "diffuse weight")                                                       \
    FIELD(ctx, scalar, forwardScatter, 0, "weights lights behind the surface, as seen from the eye")         \
    ARRAY(ctx, rampColor, colorRamp, "the colour by colorInput")                                             \
    FIELD(ctx, integer, colorInput, 0, "0 light angle, 1 facing ratio, 2 brightness, 3 normalized")          \
    ARRAY(ctx, rampColor, transparencyRamp, "by facing ratio")                                               \
    FIELD(ctx, color, ambientColor, KELO_RGBA(0, 0, 0, 0), "added to the lighting")                          \
    ARRAY(ctx, rampColor, incandescenceRamp, "by facing ratio")                                              \
    FIELD(ctx, scalar, translucence, 0, "0 turns the translucence term off")                                 \
    FIELD(ctx, scalar, translucenceFocus, 0.5, "how narrowly translucence follows the light direction")      \
    FIELD(ctx, scalar, translucenceDepth, 0.5, "how far light passes into the surface")                      \
    FIELD(ctx, integer, reserved40, 0, "not read")                                                           \
    FIELD(ctx, scalar, glowIntensity, 0, "the glow, times the colour")                                       \
    FIELD(ctx, scalar, specularGlow, 0, "glow of the highlight and the reflection")                          \
    FIELD(ctx, boolean, hide, false,                                                                         \
          "shadow rays pass, the colour is black, nothing is refracted or reflected")                        \
    FIELD(ctx, scalar, thickness, 0, "the thickness refraction assumes")                                     \
    FIELD(ctx, integer, reserved45, 0, "not read")                                                           \
    FIELD(ctx, scalar, fadeDistance, 0, "the distance over which refraction fades")                          \
    FIELD(ctx, scalar, absorption, 0, "absorption through the surface")                                      \
    FIELD(ctx, boolean, dispersion, false, "refraction separates the colours")                               \
    FIELD(ctx, scalar, eccentricity, 0.3, "the highlight's spread")                                          \
    FIELD(ctx, scalar, specularity, 0.5, "the highlight's weight")                                           \
    ARRAY(ctx, rampFloat, specularRollOffRamp, "highlight strength by facing ratio")                         \
    FIELD(ctx, integer, reflectionLimit, 1, "reflection rays while reflection + refraction level is below")  \
    ARRAY(ctx, rampColor, specularColorRamp, "highlight colour by ((L.R + 1) / 2)^3")                        \
    ARRAY(ctx, rampFloat, reflectivityRamp, "by facing ratio")                                               \
    ARRAY(ctx, rampColor, environmentRamp, "by the mirror direction's height")                               \
    FIELD(ctx, color, reflectedColor, KELO_RGBA(0, 0, 0, 0), "reflected where no reflection ray is traced")  \
    FIELD(ctx, scalar, eyeRaySpecularFactor, 1, "the highlight on eye rays")                                 \
    FIELD(ctx, vector, normalInput, KELO_XYZ(0, 0, 0), "replaces the shading normal when connected")         \
    FIELD(ctx, integer, matteOpacityMode, 1, "0 none, 1 matteOpacity, 2 opacity x matteOpacity")             \
    FIELD(ctx, scalar, matteOpacity, 1, "the matte opacity the mode starts from")                            \
    FIELD(ctx, color, indirectInput, KELO_RGBA(0, 0, 0, 0),                                                  \
          "replaces the gathered indirect light when connected")                                             \
    FIELD(ctx, color, indirectTint, KELO_RGBA(0, 0, 0, 0), "tints the indirect light")                       \
    FIELD(ctx, scalar, refractionBlur, 0, "cone half-angle of blurred refraction; 0: sharp")                 \
    FIELD(ctx, integer, refractionBlurLimit, 1, "trace depth up to which refraction is blurred")             \
    FIELD(ctx, integer, refractionRays, 1, "refraction rays of a blurred refraction")                        \
    FIELD(ctx, scalar, reflectionBlur, 0, "cone half-angle of blurred reflection; 0: mirror")                \
    FIELD(ctx, integer, reflectionBlurLimit, 1, "trace depth up to which reflection is blurred")             \
    FIELD(ctx, integer, reflectionRays, 1, "reflection rays of a blurred reflection")                        \
    FIELD(ctx, integer, shadowMode, 0, "0 plain shadows, 2 flat shadowColor, other values blend towards it") \
    FIELD(ctx, color, shadowColor, KELO_RGBA(0, 0, 0, 1), "the colour shadows blend towards")                \
    FIELD(ctx, scalar, shadowThreshold, 0, "shadow amount above which shadowColor applies")
// Members come in list order, so an entry put in the middle moves everything after it: by one word
// for a scalar, integer or boolean, three for a vector, four for a color. reserved40 and
// reserved45 hold such places although they are not read; without reserved40, glowIntensity would
// slide from word 41 to 40. Going by the entry texts, a ray limit is compared with "below":
// refractionLimit 0 allows no refraction ray even at level 0, whatever traceRefractions says,
// while reflectionLimit 1 allows reflection at level 0 and ends it at level 1.
KELO_PARAMETER_STRUCT(RampShaderParameters, KELO_RAMP_SHADER_PARAMETERS);

// offsetof counts bytes and a word has four, hence the factor; refractionLimit at word 3 means
// that the common head fills words 0 to 2. The gaps also give the size of a ramp: colorRamp starts
// at word 8 and colorInput at 16, so a rampColor takes eight words. A position proves that the
// sizes before it add up, not the order between two checked members: translucenceFocus and
// translucenceDepth both lie between words 37 and 41, so their order has to be kept by hand. All
// positions share one message, so after a failure look for the first that no longer holds.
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
