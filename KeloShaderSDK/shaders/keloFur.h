// Parameter block of the fur material (keloFur.cpp). Each input is a set: its
// value, the index of a texture vector that replaces it when non-zero, and the
// amount and scale of a noise jitter per hair.
#pragma once

#include "framework/keloUtilities.h"

#define KELO_FUR_COLOR_SET(FIELD, ctx, name)                                                                 \
    FIELD(ctx, color, name)                                                                                  \
    FIELD(ctx, integer, name##Index)                                                                         \
    FIELD(ctx, scalar, name##Jitter)                                                                         \
    FIELD(ctx, scalar, name##JitterScale)
#define KELO_FUR_SCALAR_SET(FIELD, ctx, name)                                                                \
    FIELD(ctx, scalar, name)                                                                                 \
    FIELD(ctx, integer, name##Index)                                                                         \
    FIELD(ctx, scalar, name##Jitter)                                                                         \
    FIELD(ctx, scalar, name##JitterScale)

#define KELO_FUR_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                        \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    KELO_FUR_COLOR_SET(FIELD, ctx, diffuseColorStart)                                                        \
    KELO_FUR_COLOR_SET(FIELD, ctx, diffuseColorEnd)                                                          \
    KELO_FUR_COLOR_SET(FIELD, ctx, ambientColorStart)                                                        \
    KELO_FUR_COLOR_SET(FIELD, ctx, ambientColorEnd)                                                          \
    KELO_FUR_COLOR_SET(FIELD, ctx, specularColor)                                                            \
    KELO_FUR_SCALAR_SET(FIELD, ctx, specularPower) /* texture component x */                                 \
    KELO_FUR_SCALAR_SET(FIELD, ctx, opacityStart)  /* texture component y */                                 \
    KELO_FUR_SCALAR_SET(FIELD, ctx, opacityEnd)    /* texture component z */                                 \
    FIELD(ctx, integer, lightingLevel) /* 0 ambient, 1 + diffuse, 2 + highlight, 3 highlight layer */
KELO_PARAMETER_STRUCT(FurParameters, KELO_FUR_PARAMETERS);

static_assert(
    offsetof(FurParameters, diffuseColorStart) == 12 && offsetof(FurParameters, diffuseColorEnd) == 40 &&
        offsetof(FurParameters, ambientColorStart) == 68 && offsetof(FurParameters, ambientColorEnd) == 96 &&
        offsetof(FurParameters, specularColor) == 124 && offsetof(FurParameters, specularPower) == 152 &&
        offsetof(FurParameters, opacityStart) == 168 && offsetof(FurParameters, opacityEnd) == 184 &&
        offsetof(FurParameters, lightingLevel) == 200 && sizeof(FurParameters) == 204,
    "fur: 51 words");

// The fur shadow block a light may carry on its user-data chain (first word
// VORN_MAGIC), after the magic.
struct FurLightShadowData {
    miUint magic;
    miInteger enabled;
    miScalar attenuationStart;
    miScalar attenuationAmount;
    miScalar backFalloffExponent;
    miScalar backAttenuation;
    miScalar lightWeight;
};

static_assert(sizeof(FurLightShadowData) == 28, "fur light block: 7 words");
