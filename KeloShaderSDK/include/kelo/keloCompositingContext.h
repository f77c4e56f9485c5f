// Material compositing: the compositing mode of the base state decides which of
// a material's separately computed components enter its result.
#pragma once

#include "kelo/keloExportMarkers.h"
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

static_assert(sizeof(BcContext) == 16 && offsetof(BcContext, useLights) == 4 &&
                  offsetof(BcContext, useShadows) == 8 && offsetof(BcContext, componentMask) == 12,
              "BcContext layout");

// The result record of every surface material (shading/keloCompositing.h).
struct SurfaceShaderReturnType;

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
