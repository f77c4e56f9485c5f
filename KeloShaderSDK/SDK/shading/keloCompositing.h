// Material compositing: the compositing mode of the base state decides which of
// a material's separately computed components enter its result, and the result
// record that every surface material returns.
#pragma once

#include "foundation/keloExport.h"
#include "foundation/keloParameterList.h"
#include "vorn/mi_state.h"

#include <cstddef>

// Component mask bits: each selects the component's addition to the colour and
// its copy into its own slot of the result.
enum ComponentMaskBit : miUint {
    COMPONENT_AMBIENT = 0x1,
    COMPONENT_INCANDESCENCE = 0x2,
    COMPONENT_IRRADIANCE = 0x4,
    COMPONENT_DIFFUSE = 0x8,
    COMPONENT_DIFFUSE_UNSHADOWED = 0x10,
    COMPONENT_SHADOW_RATIO = 0x20,
    COMPONENT_SPECULAR = 0x40,
    COMPONENT_SPECULAR_UNSHADOWED = 0x80,
    COMPONENT_REFLECTION = 0x100,
    COMPONENT_REFRACTION = 0x200,
    COMPONENT_SCATTER = 0x400
};

// The decisions of one compositing mode, made on the caller's stack for one
// sample. The members start at zero, so that a mode bc_construct does not know
// composes nothing unless the caller chooses otherwise.
struct BcContext {
    miInteger mode = 0;
    miInteger useLights = 0;  // 1: the mask holds a component the light loop feeds
    miInteger useShadows = 0; // 0: lights are told not to trace shadows
    miUint componentMask = 0; // ComponentMaskBit
};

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

static_assert(sizeof(BcContext) == 16 && offsetof(BcContext, useLights) == 4 &&
                  offsetof(BcContext, useShadows) == 8 && offsetof(BcContext, componentMask) == 12,
              "BcContext layout");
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

// Stores the mode and sets useLights, useShadows and componentMask by it
// (modes 0 to 6; mode 6 asks the renderer's rendering mode, query 142). A mode
// above 6 leaves those three as the caller set them.
KELO_C_EXPORT void bc_construct(BcContext* context, miUint mode, miState* state);

// Composes the result from the components the context's mask selects.
// diffuseSums and specularSums each hold the shadowed sum, then the unshadowed
// one. A null specularSums, reflection, refraction, scatter or diffuseSums is
// an absent component; a null ambient, incandescence, irradiance or
// transparency counts as black. matteMode 0 marks the surface as without matte
// and composes nothing else; 1 sets the matte to matteOpacity, 2 to
// matteOpacity times the opacity of the result's transparency slot.
KELO_C_EXPORT void bc_composite(const BcContext* context, SurfaceShaderReturnType* result,
                                const miColor* ambient, const miColor* incandescence,
                                const miColor* irradiance, const miColor* diffuseSums, miScalar shadowRatio,
                                const miColor* specularSums, const miColor* reflection,
                                const miColor* refraction, const miColor* scatter,
                                const miColor* transparency, miScalar glowIntensity, miScalar specularGlow,
                                int hide, int matteMode, miScalar matteOpacity);

// Ends the context; there is nothing to release.
KELO_C_EXPORT void bc_destruct(BcContext* context);
