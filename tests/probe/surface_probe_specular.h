// The probe surface's block: the common surface head, then a specular tail.
#pragma once

#include "keloSurfaceParameters.h"

#define PROBE_SPECULAR_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                  \
    KELO_SURFACE_HEAD(FIELD, ctx)                                                                            \
    FIELD(ctx, integer, reflectionLimit)                                                                     \
    FIELD(ctx, color, specularColor)                                                                         \
    FIELD(ctx, color, reflectedColor)                                                                        \
    FIELD(ctx, scalar, reflectivity)                                                                         \
    FIELD(ctx, scalar, reflectionBlur)                                                                       \
    FIELD(ctx, integer, reflectionBlurLimit)                                                                 \
    FIELD(ctx, integer, reflectionRays)
KELO_PARAMETER_STRUCT(ProbeSpecularParameters, PROBE_SPECULAR_PARAMETERS);

static_assert(kelo::surfaceParametersLayoutHolds<ProbeSpecularParameters>(), "the common head comes first");
