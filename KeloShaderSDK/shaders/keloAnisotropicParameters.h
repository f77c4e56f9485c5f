// The block of keloVornAnisotropic: the common head, the specular tail, then
// the tangent frame and the surface statistics of the reflectance model.
#pragma once

#include "surface/keloSpecularParameters.h"

// The order of the entries is the memory layout, so a new field in the middle moves everything
// behind it. The entries after the tail take twelve words: three for each tangent and one for each
// of the six others. GROUP and ARRAY are accepted but not used by this list, which has only plain
// fields of its own.
#define KELO_ANISOTROPIC_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                \
    KELO_SURFACE_HEAD(FIELD, ctx)                                                                            \
    KELO_SPECULAR_TAIL(FIELD, ctx)                                                                           \
    FIELD(ctx, vector, tangentU, KELO_XYZ(0, 0, 0), "used only when connected")                              \
    FIELD(ctx, vector, tangentV, KELO_XYZ(0, 0, 0), "used only when connected")                              \
    FIELD(ctx, scalar, correlationLengthU, 13, "correlation length of the surface along the first tangent")  \
    FIELD(ctx, scalar, correlationLengthV, 3, "correlation length of the surface along the second tangent")  \
    FIELD(ctx, scalar, surfaceRoughness, 0.7, "RMS height")                                                  \
    FIELD(ctx, scalar, rotation, 0, "of the frame about the normal; 180 turns it by 90 degrees")             \
    FIELD(ctx, scalar, fresnelIndex, 6, "relative index of refraction")                                      \
    FIELD(ctx, boolean, anisotropicReflectivity, true, "the reflection follows the anisotropic lobe")
KELO_PARAMETER_STRUCT(AnisotropicParameters, KELO_ANISOTROPIC_PARAMETERS);

// The tangents start at byte 292, that is 73 words in, and 73 + 12 words make 340 bytes, which
// agrees with the last field at 336 plus its four bytes. correlationLengthV is not named, but it
// is held in place between 316 and 324. Adding or removing a field means changing the 12 as well
// as the offsets behind it.
static_assert(kelo::specularParametersLayoutHolds<AnisotropicParameters>() &&
                  offsetof(AnisotropicParameters, tangentU) == 292 &&
                  offsetof(AnisotropicParameters, tangentV) == 304 &&
                  offsetof(AnisotropicParameters, correlationLengthU) == 316 &&
                  offsetof(AnisotropicParameters, surfaceRoughness) == 324 &&
                  offsetof(AnisotropicParameters, rotation) == 328 &&
                  offsetof(AnisotropicParameters, fresnelIndex) == 332 &&
                  offsetof(AnisotropicParameters, anisotropicReflectivity) == 336 &&
                  sizeof(AnisotropicParameters) == 4 * (kelo::specularParameterWords + 12),
              "AnisotropicParameters: the common head, the specular tail, the frame and the surface");
