// Parameter block of the fur material (keloFur.cpp). Each input is a set: its
// value, the index of a texture vector that replaces it when non-zero, and the
// amount and scale of a noise jitter per hair.
#pragma once

#include "framework/keloUtilities.h"

// One colour input takes four words of value and three of tail, 28 bytes in all. The value comes
// first, so its offset is that of the whole set.
#define KELO_FUR_COLOR_SET(FIELD, ctx, name, value, meaning)                                                 \
    FIELD(ctx, color, name, value, meaning)                                                                  \
    KELO_FUR_SET_TAIL(FIELD, ctx, name)
// The same with a one-word value, 16 bytes in all.
#define KELO_FUR_SCALAR_SET(FIELD, ctx, name, value, meaning)                                                \
    FIELD(ctx, scalar, name, value, meaning)                                                                 \
    KELO_FUR_SET_TAIL(FIELD, ctx, name)
// The fields behind each value get their names by pasting: diffuseColorStart yields
// diffuseColorStartIndex, diffuseColorStartJitter and diffuseColorStartJitterScale, so a text
// search for those names finds nothing in the list below. Index 0 stands for no texture, which
// makes the plain value the default.
#define KELO_FUR_SET_TAIL(FIELD, ctx, name)                                                                  \
    FIELD(ctx, integer, name##Index, 0, "the texture vector that replaces " #name " when non-zero")          \
    FIELD(ctx, scalar, name##Jitter, 0, "the amount of the noise jitter of " #name " per hair")              \
    FIELD(ctx, scalar, name##JitterScale, 1, "the scale of that jitter's noise")

// The order and kind of the entries fix the memory layout of FurParameters. A new or moved entry
// shifts all that follow it, and the offsets asserted below must then change with it.
#define KELO_FUR_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                        \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    KELO_FUR_COLOR_SET(FIELD, ctx, diffuseColorStart, KELO_RGBA(0.5, 0.5, 0.5, 1),                           \
                       "the diffuse colour at the root (t = 0)")                                             \
    KELO_FUR_COLOR_SET(FIELD, ctx, diffuseColorEnd, KELO_RGBA(0.5, 0.5, 0.5, 1),                             \
                       "the diffuse colour at the tip (t = 1)")                                              \
    KELO_FUR_COLOR_SET(FIELD, ctx, ambientColorStart, KELO_RGBA(0, 0, 0, 0),                                 \
                       "the ambient colour at the root")                                                     \
    KELO_FUR_COLOR_SET(FIELD, ctx, ambientColorEnd, KELO_RGBA(0, 0, 0, 0), "the ambient colour at the tip")  \
    KELO_FUR_COLOR_SET(FIELD, ctx, specularColor, KELO_RGBA(0.3, 0.3, 0.3, 1), "the highlight colour")       \
    KELO_FUR_SCALAR_SET(FIELD, ctx, specularPower, 20, "the highlight exponent; texture component x")        \
    KELO_FUR_SCALAR_SET(FIELD, ctx, opacityStart, 1, "the opacity at the root; texture component y")         \
    KELO_FUR_SCALAR_SET(FIELD, ctx, opacityEnd, 1, "the opacity at the tip; texture component z")            \
    FIELD(ctx, integer, lightingLevel, 2, "0 ambient, 1 + diffuse, 2 + highlight, 3 highlight layer")
KELO_PARAMETER_STRUCT(FurParameters, KELO_FUR_PARAMETERS);

// The offsets follow from the set sizes: the head ends at 12, five colour sets of 28 bytes lead to
// 152, three scalar sets of 16 bytes lead to 200, and the last integer ends at 204, which is 51
// words of 4 bytes.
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
    // Must stay the first member, since a block on the chain is known by its first word.
    miUint magic;
    miInteger enabled;
    miScalar attenuationStart;
    miScalar attenuationAmount;
    miScalar backFalloffExponent;
    miScalar backAttenuation;
    miScalar lightWeight;
};

// Seven members of 4 bytes leave no padding; a member of another size would break this check.
static_assert(sizeof(FurLightShadowData) == 28, "fur light block: 7 words");
