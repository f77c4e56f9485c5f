// The common surface parameter block: the 59 words that Lambert, Phong, PhongE,
// Blinn, the anisotropic shader and the hair tube begin with, in the order the
// scene declares them. A block that extends it lists KELO_SURFACE_PARAMETERS
// first and checks its layout with surfaceParametersLayoutHolds, so that the
// component policies find every field under its own name.
#pragma once

#include "vorn/mi_types.h"

#include <cstddef>

// Words 0-58 of every block built on the common head.
#define KELO_SURFACE_PARAMETERS                                                                              \
    miInteger writeOperation; /* pass write operation: 0 none, 1 add, 2 multiply, 3 replace */               \
    miInteger writeFlags;     /* bit 0: pass writes are scaled by writeFactor */                             \
    miScalar writeFactor;                                                                                    \
    miColor color; /* diffuse material colour */                                                             \
    miColor transparency;                                                                                    \
    miInteger matteOpacityMode; /* 0 none, 1 matteOpacity, 2 opacity x matteOpacity */                       \
    miScalar matteOpacity;                                                                                   \
    miScalar glowIntensity;                                                                                  \
    miInteger refractionLimit;                                                                               \
    miScalar refractiveIndex;                                                                                \
    miInteger traceRefractions; /* transparency is traced as refraction rays */                              \
    miScalar diffuse;           /* diffuse weight */                                                         \
    miColor ambientColor;                                                                                    \
    miColor incandescence;                                                                                   \
    miScalar translucence; /* 0 turns the translucence term off */                                           \
    miScalar translucenceFocus;                                                                              \
    miScalar translucenceDepth;                                                                              \
    miInteger reserved29;                                                                                    \
    miInteger hide; /* shadow rays pass, the colour is black, nothing is refracted or reflected */           \
    miScalar thickness;                                                                                      \
    miInteger reserved32;                                                                                    \
    miScalar fadeDistance;                                                                                   \
    miScalar absorption;                                                                                     \
    miInteger dispersion;                                                                                    \
    miVector normalInput;  /* replaces the shading normal when connected */                                  \
    miColor indirectInput; /* replaces the gathered indirect light when connected */                         \
    miColor indirectTint;                                                                                    \
    miScalar refractionBlur;                                                                                 \
    miInteger refractionBlurLimit;                                                                           \
    miInteger refractionRays;                                                                                \
    miColor scatterColor;                                                                                    \
    miScalar scatterRadius; /* 0 or less turns scatter off */                                                \
    miInteger scatterDensity;                                                                                \
    miInteger scatterFalloff; /* 0 constant, 1 linear, 2 quadratic, 3 exponential */                         \
    miInteger scatterLimit;                                                                                  \
    miInteger scatterBuckets /* 0 dense cell grid, else hash buckets */

namespace kelo {

// Words of the common head.
constexpr size_t surfaceParameterWords = 59;

// Whether block P places every field of the common head at its word.
template <typename P> constexpr bool surfaceParametersLayoutHolds() {
    return offsetof(P, color) == 12 && offsetof(P, transparency) == 28 &&
           offsetof(P, matteOpacityMode) == 44 && offsetof(P, glowIntensity) == 52 &&
           offsetof(P, traceRefractions) == 64 && offsetof(P, diffuse) == 68 &&
           offsetof(P, ambientColor) == 72 && offsetof(P, incandescence) == 88 &&
           offsetof(P, translucence) == 104 && offsetof(P, translucenceDepth) == 112 &&
           offsetof(P, hide) == 120 && offsetof(P, thickness) == 124 && offsetof(P, fadeDistance) == 132 &&
           offsetof(P, dispersion) == 140 && offsetof(P, normalInput) == 144 &&
           offsetof(P, indirectInput) == 156 && offsetof(P, indirectTint) == 172 &&
           offsetof(P, refractionBlur) == 188 && offsetof(P, refractionRays) == 196 &&
           offsetof(P, scatterColor) == 200 && offsetof(P, scatterRadius) == 216 &&
           offsetof(P, scatterBuckets) == 232;
}

} // namespace kelo

// keloVornLambert: exactly the common head.
struct LambertParameters {
    KELO_SURFACE_PARAMETERS;
};

static_assert(kelo::surfaceParametersLayoutHolds<LambertParameters>() &&
                  sizeof(LambertParameters) == 4 * kelo::surfaceParameterWords,
              "LambertParameters is the common surface block");
