// The result record that every surface material returns, which compositing
// (kelo/keloCompositingContext.h) fills.
#pragma once

#include "foundation/keloParameterList.h"
#include "kelo/keloCompositingContext.h"
#include "vorn/mi_state.h"

#include <cstddef>

// The result record of every surface material.
#define KELO_SURFACE_RESULT_FIELDS(FIELD, ctx)                                                               \
    FIELD(ctx, color, color) /* the composed colour; alpha from the selected diffuse sum */                  \
    FIELD(ctx, color, glow)  /* colour before specular times the glow intensity, plus specular glow */       \
    FIELD(ctx, color, matteOpacity) /* rgb: matte opacity, -1e6 for none; the shadow ratio in mode 2 */      \
    FIELD(ctx, color, transparency) /* the surface transparency (shadow rays: the shadow transmission) */    \
    FIELD(ctx, color, ambient)                                                                               \
    FIELD(ctx, color, incandescence)                                                                         \
    FIELD(ctx, color, irradiance)                                                                            \
    FIELD(ctx, color, diffuse)                                                                               \
    FIELD(ctx, color, diffuseUnshadowed)                                                                     \
    FIELD(ctx, color, shadowRatio) /* rgb */                                                                 \
    FIELD(ctx, color, specular)                                                                              \
    FIELD(ctx, color, specularUnshadowed)                                                                    \
    FIELD(ctx, color, reflection)                                                                            \
    FIELD(ctx, color, refraction)                                                                            \
    FIELD(ctx, color, scatter)                                                                               \
    FIELD(ctx, color, opacity) /* rgb: 1 - transparency */
KELO_PARAMETER_RUN_STRUCT(SurfaceShaderReturnType, KELO_SURFACE_RESULT_FIELDS);

// The ocean's result: the surface record, then the wave height and the foam.
struct OceanShaderReturnType {
    SurfaceShaderReturnType surface;
    miScalar waveHeight;
    miScalar foamAmount;
};
// The ocean's result as the renderer declares it, field by field.
#define KELO_OCEAN_RESULT_FIELDS(FIELD, ctx)                                                                 \
    KELO_SURFACE_RESULT_FIELDS(FIELD, ctx)                                                                   \
    FIELD(ctx, scalar, waveHeight)                                                                           \
    FIELD(ctx, scalar, foamAmount)

static_assert(sizeof(SurfaceShaderReturnType) == 256 && offsetof(SurfaceShaderReturnType, glow) == 16 &&
                  offsetof(SurfaceShaderReturnType, matteOpacity) == 32 &&
                  offsetof(SurfaceShaderReturnType, transparency) == 48 &&
                  offsetof(SurfaceShaderReturnType, ambient) == 64,
              "SurfaceShaderReturnType front slots");
static_assert(offsetof(SurfaceShaderReturnType, incandescence) == 80 &&
                  offsetof(SurfaceShaderReturnType, irradiance) == 96 &&
                  offsetof(SurfaceShaderReturnType, diffuse) == 112 &&
                  offsetof(SurfaceShaderReturnType, diffuseUnshadowed) == 128 &&
                  offsetof(SurfaceShaderReturnType, shadowRatio) == 144 &&
                  offsetof(SurfaceShaderReturnType, specular) == 160,
              "SurfaceShaderReturnType component slots");
static_assert(offsetof(SurfaceShaderReturnType, specularUnshadowed) == 176 &&
                  offsetof(SurfaceShaderReturnType, reflection) == 192 &&
                  offsetof(SurfaceShaderReturnType, refraction) == 208 &&
                  offsetof(SurfaceShaderReturnType, scatter) == 224 &&
                  offsetof(SurfaceShaderReturnType, opacity) == 240,
              "SurfaceShaderReturnType back slots");
static_assert(sizeof(OceanShaderReturnType) == 264 && offsetof(OceanShaderReturnType, waveHeight) == 256 &&
                  offsetof(OceanShaderReturnType, foamAmount) == 260,
              "OceanShaderReturnType layout");
