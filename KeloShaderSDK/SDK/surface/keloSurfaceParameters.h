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
    FIELD(ctx, integer, writeOperation, 1, "pass write operation: 0 none, 1 add, 2 multiply, 3 replace")     \
    FIELD(ctx, integer, writeFlags, 0, "bit 0: pass writes are scaled by writeFactor")                       \
    FIELD(ctx, scalar, writeFactor, 1, "scales the pass writes when writeFlags bit 0 is set")                \
    FIELD(ctx, color, color, KELO_RGBA(0.5, 0.5, 0.5, 1), "diffuse material colour")                         \
    FIELD(ctx, color, transparency, KELO_RGBA(0, 0, 0, 0), "the surface transparency; 0 opaque")             \
    FIELD(ctx, integer, matteOpacityMode, 1, "0 none, 1 matteOpacity, 2 opacity x matteOpacity")             \
    FIELD(ctx, scalar, matteOpacity, 1, "the matte opacity the mode starts from")                            \
    FIELD(ctx, scalar, glowIntensity, 0, "the glow, times the colour")                                       \
    FIELD(ctx, integer, refractionLimit, 0, "refraction rays while reflection + refraction level is below")  \
    FIELD(ctx, scalar, refractiveIndex, 1, "the relative index of refraction")                               \
    FIELD(ctx, boolean, traceRefractions, false, "transparency is traced as refraction rays")                \
    FIELD(ctx, scalar, diffuse, 0.8, "diffuse weight")                                                       \
    FIELD(ctx, color, ambientColor, KELO_RGBA(0, 0, 0, 0), "added to the lighting")                          \
    FIELD(ctx, color, incandescence, KELO_RGBA(0, 0, 0, 0), "the colour the surface glows with")             \
    FIELD(ctx, scalar, translucence, 0, "0 turns the translucence term off")                                 \
    FIELD(ctx, scalar, translucenceFocus, 0.5, "how narrowly translucence follows the light direction")      \
    FIELD(ctx, scalar, translucenceDepth, 0.5, "how far light passes into the surface")                      \
    FIELD(ctx, integer, reserved29, 0, "not read")                                                           \
    FIELD(ctx, boolean, hide, false,                                                                         \
          "shadow rays pass, the colour is black, nothing is refracted or reflected")                        \
    FIELD(ctx, scalar, thickness, 0, "the thickness refraction assumes")                                     \
    FIELD(ctx, integer, reserved32, 0, "not read")                                                           \
    FIELD(ctx, scalar, fadeDistance, 0, "the distance over which refraction fades")                          \
    FIELD(ctx, scalar, absorption, 0, "absorption through the surface")                                      \
    FIELD(ctx, boolean, dispersion, false, "refraction separates the colours")                               \
    FIELD(ctx, vector, normalInput, KELO_XYZ(0, 0, 0), "replaces the shading normal when connected")         \
    FIELD(ctx, color, indirectInput, KELO_RGBA(0, 0, 0, 0),                                                  \
          "replaces the gathered indirect light when connected")                                             \
    FIELD(ctx, color, indirectTint, KELO_RGBA(0, 0, 0, 0), "tints the indirect light")                       \
    FIELD(ctx, scalar, refractionBlur, 0, "cone half-angle of blurred refraction; 0: sharp")                 \
    FIELD(ctx, integer, refractionBlurLimit, 1, "trace depth up to which refraction is blurred")             \
    FIELD(ctx, integer, refractionRays, 1, "refraction rays of a blurred refraction")                        \
    FIELD(ctx, color, scatterColor, KELO_RGBA(0, 0, 0, 0), "colour of the scattered light")                  \
    FIELD(ctx, scalar, scatterRadius, 0, "0 or less turns scatter off")                                      \
    FIELD(ctx, integer, scatterDensity, 0, "scatter points per unit area")                                   \
    FIELD(ctx, integer, scatterFalloff, 0, "0 constant, 1 linear, 2 quadratic, 3 exponential")               \
    FIELD(ctx, integer, scatterLimit, 0, "scatter points looked up per shading point")                       \
    FIELD(ctx, integer, scatterBuckets, 0, "0 dense cell grid, else hash buckets")

namespace kelo {

// Words of the common head.
constexpr size_t surfaceParameterWords = 59;

// Whether block P places every field of the common head at its word.
template <typename P> constexpr bool surfaceParametersLayoutHolds() {
    // Offsets are in bytes and a word is four bytes, so each number follows from the sizes before
    // it: three one-word fields put color at 12, its four words put transparency at 28, and four
    // more put matteOpacityMode at 44. Untested fields are held by their neighbours: matteOpacity
    // fills the word at 48 because glowIntensity must start at 52. The reserved words count too;
    // without reserved29 at 116, hide would no longer start at 120 and every later offset would
    // move. The size of P is not tested here, so a block with fields of its own after the head can
    // still pass.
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
// The list macro is handed over by name, without arguments, so it expands only where
// KELO_PARAMETER_STRUCT applies it. The head consists of FIELD entries alone, which is why GROUP
// and ARRAY go unused here. The order of the entries matters, since it decides the offsets
// asserted below. The names matter as well: SurfaceSample reads diffuse, translucence,
// translucenceFocus and translucenceDepth by name from the parameter block of whichever material
// it shades, so renaming one of them in the head means changing the pipeline too.
KELO_PARAMETER_STRUCT(LambertParameters, KELO_LAMBERT_PARAMETERS);

// The offsets alone would not notice anything placed after scatterBuckets, so the size is tested
// as well. The last field starts at byte 232 and takes four bytes, which ends the block at 236, or
// 4 x 59; one more field or trailing padding would stop the build. Equality is right only for a
// block that adds nothing to the head, and an extended block has to compare against its own larger
// size. A word inserted into the head needs surfaceParameterWords raised and every tested offset
// behind it moved up by four, together with the matching change in the scene's declaration order.
static_assert(kelo::surfaceParametersLayoutHolds<LambertParameters>() &&
                  sizeof(LambertParameters) == 4 * kelo::surfaceParameterWords,
              "LambertParameters is the common surface block");
