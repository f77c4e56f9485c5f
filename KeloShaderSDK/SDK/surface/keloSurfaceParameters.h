// The common surface parameter block: the 59 words that Lambert, Phong, PhongE,
// Blinn, the anisotropic shader and the hair tube begin with, in the order the
// scene declares them. A block that extends it expands KELO_SURFACE_HEAD
// first in its list and checks its layout with surfaceParametersLayoutHolds, so
// that the component policies find every field under its own name.
#pragma once

#include "foundation/keloParameterList.h"

#include <cstddef>

// Words 0-58 of every block built on the common head.
#define KELO_SURFACE_HEAD(FIELD, ctx)                                                                        \
    FIELD(ctx, integer, writeOperation) /* pass write operation: 0 none, 1 add, 2 multiply, 3 replace */     \
    FIELD(ctx, integer, writeFlags)     /* bit 0: pass writes are scaled by writeFactor */                   \
    FIELD(ctx, scalar, writeFactor)                                                                          \
    FIELD(ctx, color, color) /* diffuse material colour */                                                   \
    FIELD(ctx, color, transparency)                                                                          \
    FIELD(ctx, integer, matteOpacityMode) /* 0 none, 1 matteOpacity, 2 opacity x matteOpacity */             \
    FIELD(ctx, scalar, matteOpacity)                                                                         \
    FIELD(ctx, scalar, glowIntensity)                                                                        \
    FIELD(ctx, integer, refractionLimit)                                                                     \
    FIELD(ctx, scalar, refractiveIndex)                                                                      \
    FIELD(ctx, boolean, traceRefractions) /* transparency is traced as refraction rays */                    \
    FIELD(ctx, scalar, diffuse)           /* diffuse weight */                                               \
    FIELD(ctx, color, ambientColor)                                                                          \
    FIELD(ctx, color, incandescence)                                                                         \
    FIELD(ctx, scalar, translucence) /* 0 turns the translucence term off */                                 \
    FIELD(ctx, scalar, translucenceFocus)                                                                    \
    FIELD(ctx, scalar, translucenceDepth)                                                                    \
    FIELD(ctx, integer, reserved29)                                                                          \
    FIELD(ctx, boolean, hide) /* shadow rays pass, the colour is black, nothing is refracted or reflected */ \
    FIELD(ctx, scalar, thickness)                                                                            \
    FIELD(ctx, integer, reserved32)                                                                          \
    FIELD(ctx, scalar, fadeDistance)                                                                         \
    FIELD(ctx, scalar, absorption)                                                                           \
    FIELD(ctx, boolean, dispersion)                                                                          \
    FIELD(ctx, vector, normalInput)  /* replaces the shading normal when connected */                        \
    FIELD(ctx, color, indirectInput) /* replaces the gathered indirect light when connected */               \
    FIELD(ctx, color, indirectTint)                                                                          \
    FIELD(ctx, scalar, refractionBlur)                                                                       \
    FIELD(ctx, integer, refractionBlurLimit)                                                                 \
    FIELD(ctx, integer, refractionRays)                                                                      \
    FIELD(ctx, color, scatterColor)                                                                          \
    FIELD(ctx, scalar, scatterRadius) /* 0 or less turns scatter off */                                      \
    FIELD(ctx, integer, scatterDensity)                                                                      \
    FIELD(ctx, integer, scatterFalloff) /* 0 constant, 1 linear, 2 quadratic, 3 exponential */               \
    FIELD(ctx, integer, scatterLimit)                                                                        \
    FIELD(ctx, integer, scatterBuckets) /* 0 dense cell grid, else hash buckets */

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
#define KELO_LAMBERT_PARAMETERS(FIELD, GROUP, ARRAY, ctx) KELO_SURFACE_HEAD(FIELD, ctx)
KELO_PARAMETER_STRUCT(LambertParameters, KELO_LAMBERT_PARAMETERS);

static_assert(kelo::surfaceParametersLayoutHolds<LambertParameters>() &&
                  sizeof(LambertParameters) == 4 * kelo::surfaceParameterWords,
              "LambertParameters is the common surface block");
