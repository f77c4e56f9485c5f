// The block of keloVornHairTubeShader: the common head, the specular tail, then
// the hair's direction, its colour ramp and its two highlights.
#pragma once

#include "kelo/keloRamp.h"
#include "noiseAndRamps/keloRampParameters.h"
#include "surface/keloSpecularParameters.h"

// Lists the hair tube's fields in block order and builds their struct, with the shared head and
// specular fields in front of the hair's own. useVDirection picks both the coordinate that drives
// colorRamp and the derivative that becomes the hair's tangent. The primary highlight follows that
// tangent turned by tilt, the secondary one the tangent itself. A plain value in uvCoord,
// derivativeU or derivativeV has no effect, since the helper reads them only when connected.
#define KELO_HAIR_TUBE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                  \
    KELO_SURFACE_HEAD(FIELD, ctx)                                                                            \
    KELO_SPECULAR_TAIL(FIELD, ctx)                                                                           \
    FIELD(ctx, boolean, useVDirection, false, "the hair runs along v, else along u")                         \
    ARRAY(ctx, rampColor, colorRamp, "tints the colour along the hair")                                      \
    FIELD(ctx, scalar, specularPower, 20, "the primary highlight's exponent")                                \
    FIELD(ctx, scalar, tilt, 0, "of the primary highlight's tangent, in degrees")                            \
    FIELD(ctx, scalar, secondarySpecularPower, 20, "the secondary highlight's exponent")                     \
    FIELD(ctx, scalar, secondarySpecularWeight, 0, "the secondary highlight's weight")                       \
    FIELD(ctx, vector, uvCoord, KELO_XYZ(0, 0, 0), "the hair coordinate when connected")                     \
    FIELD(ctx, vector, derivativeU, KELO_XYZ(0, 0, 0), "replaces dPdu when connected")                       \
    FIELD(ctx, vector, derivativeV, KELO_XYZ(0, 0, 0), "replaces dPdv when connected")
KELO_PARAMETER_STRUCT(HairTubeShaderParameters, KELO_HAIR_TUBE_PARAMETERS);

// The hair's own part starts at byte 292, after 73 words. It adds 22 words: 1 for the switch, 8
// for the ramp, 4 scalars and 3 vectors of 3, so the block ends at byte 380. Adding a field
// changes the 22 and the offsets behind it.
static_assert(kelo::specularParametersLayoutHolds<HairTubeShaderParameters>() &&
                  offsetof(HairTubeShaderParameters, useVDirection) == 292 &&
                  offsetof(HairTubeShaderParameters, colorRamp) == 296 &&
                  offsetof(HairTubeShaderParameters, specularPower) == 328 &&
                  offsetof(HairTubeShaderParameters, tilt) == 332 &&
                  offsetof(HairTubeShaderParameters, secondarySpecularWeight) == 340 &&
                  offsetof(HairTubeShaderParameters, uvCoord) == 344 &&
                  offsetof(HairTubeShaderParameters, derivativeU) == 356 &&
                  offsetof(HairTubeShaderParameters, derivativeV) == 368 &&
                  sizeof(HairTubeShaderParameters) == 4 * (kelo::specularParameterWords + 22),
              "HairTubeShaderParameters: the common head, the specular tail, the hair's fields");
