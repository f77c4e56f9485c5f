// The result record that every surface material returns, which compositing
// (kelo/keloCompositingContext.h) fills.
#pragma once

#include "foundation/keloParameterList.h"
#include "kelo/keloCompositingContext.h"
#include "vorn/mi_state.h"

#include <cstddef>

// The result record of every surface material.
#define KELO_SURFACE_RESULT_FIELDS(FIELD, ctx)                                                               \
    FIELD(ctx, color, color, KELO_RGBA(0, 0, 0, 0),                                                          \
          "the composed colour; alpha from the selected diffuse sum")                                        \
    FIELD(ctx, color, glow, KELO_RGBA(0, 0, 0, 0),                                                           \
          "colour before specular times the glow intensity, plus specular glow")                             \
    FIELD(ctx, color, matteOpacity, KELO_RGBA(0, 0, 0, 0),                                                   \
          "rgb: matte opacity, -1e6 for none; the shadow ratio in mode 2")                                   \
    FIELD(ctx, color, transparency, KELO_RGBA(0, 0, 0, 0),                                                   \
          "the surface transparency (shadow rays: the shadow transmission)")                                 \
    FIELD(ctx, color, ambient, KELO_RGBA(0, 0, 0, 0), "the ambient term")                                    \
    FIELD(ctx, color, incandescence, KELO_RGBA(0, 0, 0, 0), "the incandescent term")                         \
    FIELD(ctx, color, irradiance, KELO_RGBA(0, 0, 0, 0), "the light arriving, before the material colour")   \
    FIELD(ctx, color, diffuse, KELO_RGBA(0, 0, 0, 0), "the diffuse term, shadowed")                          \
    FIELD(ctx, color, diffuseUnshadowed, KELO_RGBA(0, 0, 0, 0), "the diffuse term without shadows")          \
    FIELD(ctx, color, shadowRatio, KELO_RGBA(0, 0, 0, 0), "rgb: the share of light the shadows take")        \
    FIELD(ctx, color, specular, KELO_RGBA(0, 0, 0, 0), "the highlight, shadowed")                            \
    FIELD(ctx, color, specularUnshadowed, KELO_RGBA(0, 0, 0, 0), "the highlight without shadows")            \
    FIELD(ctx, color, reflection, KELO_RGBA(0, 0, 0, 0), "the reflected colour")                             \
    FIELD(ctx, color, refraction, KELO_RGBA(0, 0, 0, 0), "the refracted colour")                             \
    FIELD(ctx, color, scatter, KELO_RGBA(0, 0, 0, 0), "the scattered light")                                 \
    FIELD(ctx, color, opacity, KELO_RGBA(0, 0, 0, 0), "rgb: 1 - transparency")
// The field list above fixes the memory layout: 16 colours of four 4-byte scalars make 16 * 16 =
// 256 bytes, in list order. Inserting, removing or moving an entry shifts the slots behind it and
// trips the assertions below. The ocean's list expands the same macro, so a change here reaches
// both records, and the ocean's two scalars move with the size of this one.
KELO_PARAMETER_RUN_STRUCT(SurfaceShaderReturnType, KELO_SURFACE_RESULT_FIELDS);

// The ocean's result: the surface record, then the wave height and the foam.
struct OceanShaderReturnType {
    // Kept first, at offset 0, so that code which fills a surface record can work on this member
    // unchanged and the nested struct lines up with the flat field list below.
    SurfaceShaderReturnType surface;
    // Follows the 256 bytes of the surface record without padding, since both need only 4-byte
    // alignment.
    miScalar waveHeight;
    // The last four bytes, 260 to 263.
    miScalar foamAmount;
};
// The ocean's result as the renderer declares it, field by field.
#define KELO_OCEAN_RESULT_FIELDS(FIELD, ctx)                                                                 \
    KELO_SURFACE_RESULT_FIELDS(FIELD, ctx)                                                                   \
    FIELD(ctx, scalar, waveHeight, 0, "the wave height at the point")                                        \
    FIELD(ctx, scalar, foamAmount, 0, "the foam at the point")

// A slot's offset is 16 times its place in the list, counted from 0: matteOpacity is entry 2, so 2
// * 16 = 32. The total size is checked here too, which catches an entry appended at the end that
// would move none of the named slots.
static_assert(sizeof(SurfaceShaderReturnType) == 256 && offsetof(SurfaceShaderReturnType, glow) == 16 &&
                  offsetof(SurfaceShaderReturnType, matteOpacity) == 32 &&
                  offsetof(SurfaceShaderReturnType, transparency) == 48 &&
                  offsetof(SurfaceShaderReturnType, ambient) == 64,
              "SurfaceShaderReturnType front slots");
// Entries 5 to 10, from 5 * 16 = 80 up to 10 * 16 = 160. Checking each one by name also catches
// two colours that have swapped places, which the size alone would not show.
static_assert(offsetof(SurfaceShaderReturnType, incandescence) == 80 &&
                  offsetof(SurfaceShaderReturnType, irradiance) == 96 &&
                  offsetof(SurfaceShaderReturnType, diffuse) == 112 &&
                  offsetof(SurfaceShaderReturnType, diffuseUnshadowed) == 128 &&
                  offsetof(SurfaceShaderReturnType, shadowRatio) == 144 &&
                  offsetof(SurfaceShaderReturnType, specular) == 160,
              "SurfaceShaderReturnType component slots");
// Entries 11 to 15; opacity starts at 240 and its 16 bytes end at 256, the size of the record.
static_assert(offsetof(SurfaceShaderReturnType, specularUnshadowed) == 176 &&
                  offsetof(SurfaceShaderReturnType, reflection) == 192 &&
                  offsetof(SurfaceShaderReturnType, refraction) == 208 &&
                  offsetof(SurfaceShaderReturnType, scatter) == 224 &&
                  offsetof(SurfaceShaderReturnType, opacity) == 240,
              "SurfaceShaderReturnType back slots");
// 256 + 4 + 4 = 264, with no padding at the end. These checks cover the struct only: the flat
// field list is not compared with it, so both have to be changed together.
static_assert(sizeof(OceanShaderReturnType) == 264 && offsetof(OceanShaderReturnType, waveHeight) == 256 &&
                  offsetof(OceanShaderReturnType, foamAmount) == 260,
              "OceanShaderReturnType layout");
