// Parameter block of the surface shader (keloSurfaceShader.cpp): one colour
// per slot of the surface result, named and ordered as the slots.
#pragma once

#include "framework/keloUtilities.h"
#include "shading/keloCompositing.h"

#define KELO_SURFACE_SHADER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                             \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    KELO_SURFACE_RESULT_FIELDS(FIELD, ctx)
KELO_PARAMETER_STRUCT(SurfaceShaderParameters, KELO_SURFACE_SHADER_PARAMETERS);

static_assert(offsetof(SurfaceShaderParameters, color) == 12 &&
                  offsetof(SurfaceShaderParameters, opacity) == 252 && sizeof(SurfaceShaderParameters) == 268,
              "surface shader: words 3-66, slot k at words 3 + 4k");
