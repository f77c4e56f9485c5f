// Parameter block of the volume engine (keloVolumeEngine.cpp).
#pragma once

#include "framework/keloUtilities.h"

#define KELO_VOLUME_ENGINE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                              \
    KELO_MATERIAL_HEAD(FIELD, ctx) /* read, then fixed to add, no flags, factor 1 */                         \
    ARRAY(ctx, geometry, primitiveInstances, "the primitive instances; empty: the engine does nothing")
KELO_PARAMETER_STRUCT(VolumeEngineParameters, KELO_VOLUME_ENGINE_PARAMETERS);

static_assert(offsetof(VolumeEngineParameters, primitiveInstances) == 12,
              "volume engine: the tags at word 3");
