// The specular tail: the fourteen words that every material with a highlight
// and a reflection (Phong, PhongE, Blinn, the anisotropic shader, the hair
// tube) places right after the common surface head, and the blocks of Phong,
// PhongE and Blinn, which add their lobe's own fields after it.
#pragma once

#include "surface/keloSurfaceParameters.h"

#include <cstddef>

// Words 59-72, after KELO_SURFACE_HEAD.
#define KELO_SPECULAR_TAIL(FIELD, ctx)                                                                       \
    FIELD(ctx, integer, reflectionLimit, 1, "reflection rays while reflection + refraction level is below")  \
    FIELD(ctx, color, specularColor, KELO_RGBA(0.5, 0.5, 0.5, 1),                                            \
          "the highlight's colour and the reflection's weight")                                              \
    FIELD(ctx, color, reflectedColor, KELO_RGBA(0, 0, 0, 0), "reflected where no reflection ray is traced")  \
    FIELD(ctx, scalar, reflectivity, 0, "the reflection's weight; 0 traces no reflection")                   \
    FIELD(ctx, scalar, reflectedSpecularFactor, 1, "the highlight on every ray but eye rays; <= 0 removes")  \
    FIELD(ctx, scalar, reflectionBlur, 0, "cone half-angle of blurred reflection; 0: mirror")                \
    FIELD(ctx, integer, reflectionBlurLimit, 1, "trace depth up to which reflection is blurred")             \
    FIELD(ctx, integer, reflectionRays, 1, "reflection rays of a blurred reflection")

namespace kelo {

// Words of the common head and the specular tail.
constexpr size_t specularParameterWords = surfaceParameterWords + 14;

// Whether block P places the common head and every field of the specular tail
// at its word.
template <typename P> constexpr bool specularParametersLayoutHolds() {
    return surfaceParametersLayoutHolds<P>() && offsetof(P, reflectionLimit) == 236 &&
           offsetof(P, specularColor) == 240 && offsetof(P, reflectedColor) == 256 &&
           offsetof(P, reflectivity) == 272 && offsetof(P, reflectedSpecularFactor) == 276 &&
           offsetof(P, reflectionBlur) == 280 && offsetof(P, reflectionBlurLimit) == 284 &&
           offsetof(P, reflectionRays) == 288;
}

} // namespace kelo

// keloVornPhong: the lobe cos^cosinePower about the mirror direction.
#define KELO_PHONG_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                      \
    KELO_SURFACE_HEAD(FIELD, ctx)                                                                            \
    KELO_SPECULAR_TAIL(FIELD, ctx)                                                                           \
    FIELD(ctx, scalar, cosinePower, 20, "the highlight's exponent")
KELO_PARAMETER_STRUCT(PhongParameters, KELO_PHONG_PARAMETERS);

static_assert(kelo::specularParametersLayoutHolds<PhongParameters>() &&
                  offsetof(PhongParameters, cosinePower) == 292 &&
                  sizeof(PhongParameters) == 4 * (kelo::specularParameterWords + 1),
              "PhongParameters: the common head, the specular tail, the cosine power");

// keloVornPhongE: a lobe of limited angular size, tinted towards the surface colour.
#define KELO_PHONG_E_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                    \
    KELO_SURFACE_HEAD(FIELD, ctx)                                                                            \
    KELO_SPECULAR_TAIL(FIELD, ctx)                                                                           \
    FIELD(ctx, scalar, roughness, 0.5, "the lobe's shape")                                                   \
    FIELD(ctx, scalar, highlightSize, 0.5, "0 gives no highlight")                                           \
    FIELD(ctx, color, whiteness, KELO_RGBA(1, 1, 1, 1),                                                      \
          "1 leaves the highlight the specular colour, 0 tints it")
KELO_PARAMETER_STRUCT(PhongEParameters, KELO_PHONG_E_PARAMETERS);

static_assert(kelo::specularParametersLayoutHolds<PhongEParameters>() &&
                  offsetof(PhongEParameters, roughness) == 292 &&
                  offsetof(PhongEParameters, highlightSize) == 296 &&
                  offsetof(PhongEParameters, whiteness) == 300 &&
                  sizeof(PhongEParameters) == 4 * (kelo::specularParameterWords + 6),
              "PhongEParameters: the common head, the specular tail, roughness, size and whiteness");

// keloVornBlinn: the Blinn lobe with a roll-off from normal to grazing incidence.
#define KELO_BLINN_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                      \
    KELO_SURFACE_HEAD(FIELD, ctx)                                                                            \
    KELO_SPECULAR_TAIL(FIELD, ctx)                                                                           \
    FIELD(ctx, scalar, eccentricity, 0.3, "the highlight's spread")                                          \
    FIELD(ctx, scalar, specularRollOff, 0.7, "strength at normal incidence relative to grazing")             \
    FIELD(ctx, boolean, reflectionRollOff, false, "the reflectivity follows the same roll-off")
KELO_PARAMETER_STRUCT(BlinnParameters, KELO_BLINN_PARAMETERS);

static_assert(kelo::specularParametersLayoutHolds<BlinnParameters>() &&
                  offsetof(BlinnParameters, eccentricity) == 292 &&
                  offsetof(BlinnParameters, specularRollOff) == 296 &&
                  offsetof(BlinnParameters, reflectionRollOff) == 300 &&
                  sizeof(BlinnParameters) == 4 * (kelo::specularParameterWords + 3),
              "BlinnParameters: the common head, the specular tail, eccentricity and roll-off");
