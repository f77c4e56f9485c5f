// The probe surface's block: the common surface head, then the specular tail.
#pragma once

#include "surface/keloSpecularParameters.h"

#define PROBE_SPECULAR_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                  \
    KELO_SURFACE_HEAD(FIELD, ctx)                                                                            \
    KELO_SPECULAR_TAIL(FIELD, ctx)
KELO_PARAMETER_STRUCT(ProbeSpecularParameters, PROBE_SPECULAR_PARAMETERS);

static_assert(kelo::specularParametersLayoutHolds<ProbeSpecularParameters>(),
              "the common head and the specular tail");
