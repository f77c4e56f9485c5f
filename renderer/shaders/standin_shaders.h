// Parameter blocks of the stand-in shaders (declared to the renderer from the
// lists below) and the way they are exported: shaders through KELO_SHADER,
// with the renderer's generic function type.
#pragma once

#include "foundation/keloExport.h"
#include "foundation/keloParameterList.h"
#include "vorn/mi_shader_api.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

// Every stand-in answers version 2.
#define STANDIN_VERSION(name)                                                                                \
    STANDIN_EXPORT int name##_version() {                                                                    \
        return 2;                                                                                            \
    }

// foreignPointLight: a light of another library. It never takes part in the
// shader library's light-loop protocol.
#define FOREIGN_POINT_LIGHT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                             \
    FIELD(ctx, color, color)                                                                                 \
    FIELD(ctx, scalar, intensity)                                                                            \
    FIELD(ctx, boolean, shadows)                                                                             \
    FIELD(ctx, integer, decay) /* the power of the distance the light falls off with: 0 none, 1, 2 */
KELO_PARAMETER_STRUCT(ForeignPointLightParameters, FOREIGN_POINT_LIGHT_PARAMETERS);

// foreignEnvironment: one colour in every direction.
#define FOREIGN_ENVIRONMENT_PARAMETERS(FIELD, GROUP, ARRAY, ctx) FIELD(ctx, color, color)
KELO_PARAMETER_STRUCT(ForeignEnvironmentParameters, FOREIGN_ENVIRONMENT_PARAMETERS);

// foreignVector: one vector, for inputs such as a surface's tangent.
#define FOREIGN_VECTOR_PARAMETERS(FIELD, GROUP, ARRAY, ctx) FIELD(ctx, vector, value)
KELO_PARAMETER_STRUCT(ForeignVectorParameters, FOREIGN_VECTOR_PARAMETERS);

// foreignDiffuse: a surface of another library, lit by the instance's lights.
#define FOREIGN_DIFFUSE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                 \
    FIELD(ctx, color, color)                                                                                 \
    FIELD(ctx, scalar, ambient) /* added to the lighting, times the colour */
KELO_PARAMETER_STRUCT(ForeignDiffuseParameters, FOREIGN_DIFFUSE_PARAMETERS);

// foreignShadow: a shadow shader of another library letting `transmission` through.
#define FOREIGN_SHADOW_PARAMETERS(FIELD, GROUP, ARRAY, ctx) FIELD(ctx, color, transmission)
KELO_PARAMETER_STRUCT(ForeignShadowParameters, FOREIGN_SHADOW_PARAMETERS);

// lightFog: the host application's light fog on eye rays, adding `density`
// times the light each light of the instance gives the fog ray.
#define LIGHT_FOG_PARAMETERS(FIELD, GROUP, ARRAY, ctx) FIELD(ctx, scalar, density)
KELO_PARAMETER_STRUCT(LightFogParameters, LIGHT_FOG_PARAMETERS);

// Volume primitives of another library. Called by the volume engine with the
// record to fill as their argument; each fills its shape and how the engine
// renders it.
#define FOREIGN_VOLUME_PRIMITIVE_HEAD(FIELD, ctx)                                                            \
    FIELD(ctx, integer, integrationMode) /* 0, 3, 4 marched; 1, 2 one material call */                       \
    FIELD(ctx, integer, steps)                                                                               \
    FIELD(ctx, boolean, jitter)
#define FOREIGN_VOLUME_BOX_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                              \
    FOREIGN_VOLUME_PRIMITIVE_HEAD(FIELD, ctx)                                                                \
    FIELD(ctx, vector, corner)                                                                               \
    FIELD(ctx, vector, opposite)
KELO_PARAMETER_STRUCT(ForeignVolumeBoxParameters, FOREIGN_VOLUME_BOX_PARAMETERS);
#define FOREIGN_VOLUME_SPHERE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                           \
    FOREIGN_VOLUME_PRIMITIVE_HEAD(FIELD, ctx)                                                                \
    FIELD(ctx, scalar, radius)
KELO_PARAMETER_STRUCT(ForeignVolumeSphereParameters, FOREIGN_VOLUME_SPHERE_PARAMETERS);
#define FOREIGN_VOLUME_SLAB_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                             \
    FOREIGN_VOLUME_PRIMITIVE_HEAD(FIELD, ctx)                                                                \
    FIELD(ctx, scalar, zMin)                                                                                 \
    FIELD(ctx, scalar, zMax)
KELO_PARAMETER_STRUCT(ForeignVolumeSlabParameters, FOREIGN_VOLUME_SLAB_PARAMETERS);
#define FOREIGN_VOLUME_CONE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                             \
    FOREIGN_VOLUME_PRIMITIVE_HEAD(FIELD, ctx)                                                                \
    FIELD(ctx, scalar, angle) /* full opening angle, radians */                                              \
    FIELD(ctx, scalar, size)
KELO_PARAMETER_STRUCT(ForeignVolumeConeParameters, FOREIGN_VOLUME_CONE_PARAMETERS);

// foreignFog: a volume material of another library for marched steps. Its
// extinction is `density` per unit length, falling off by exp(-falloff y) with
// the world height y (0: constant); it scatters `color` times the light of the
// instance's lights (with `lit`) plus `ambient`, and glows `glow`.
#define FOREIGN_FOG_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                     \
    FIELD(ctx, color, color)                                                                                 \
    FIELD(ctx, color, glow)                                                                                  \
    FIELD(ctx, scalar, density)                                                                              \
    FIELD(ctx, scalar, falloff)                                                                              \
    FIELD(ctx, scalar, ambient)                                                                              \
    FIELD(ctx, boolean, lit)
KELO_PARAMETER_STRUCT(ForeignFogParameters, FOREIGN_FOG_PARAMETERS);
// foreignFog's result: one marched step's colour, glow, matte and transparency.
#define FOREIGN_FOG_RESULT_FIELDS(FIELD, ctx)                                                                \
    FIELD(ctx, color, color)                                                                                 \
    FIELD(ctx, color, glow)                                                                                  \
    FIELD(ctx, color, matte)                                                                                 \
    FIELD(ctx, color, transparency)

// foreignFogLayers: a volume material of another library called once for the
// whole interval: it pushes a material pair of colour `color` and extinction
// `density` over the interval, and a thin layer of `layerColor` and
// `layerTransparency` at its middle.
#define FOREIGN_FOG_LAYERS_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                              \
    FIELD(ctx, color, color)                                                                                 \
    FIELD(ctx, scalar, density)                                                                              \
    FIELD(ctx, color, layerColor)                                                                            \
    FIELD(ctx, color, layerTransparency)
KELO_PARAMETER_STRUCT(ForeignFogLayersParameters, FOREIGN_FOG_LAYERS_PARAMETERS);
// foreignFogLayers' result is the engine's sample stack (Stack of keloStack.h),
// which it pushes onto: a pointer, a count and a pool, as 32-bit words.
#define FOREIGN_FOG_LAYERS_RESULT_FIELDS(FIELD, ctx)                                                         \
    FIELD(ctx, integer, topLow)                                                                              \
    FIELD(ctx, integer, topHigh)                                                                             \
    FIELD(ctx, integer, count)                                                                               \
    FIELD(ctx, integer, padding)                                                                             \
    FIELD(ctx, integer, poolLow)                                                                             \
    FIELD(ctx, integer, poolHigh)

// vornBaseState: the host application's base library, run as the first state shader.
#define BASE_STATE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                      \
    FIELD(ctx, integer, compositingMode)                                                                     \
    FIELD(ctx, integer, shadowDepthLimit)                                                                    \
    FIELD(ctx, integer, filterMode)                                                                          \
    FIELD(ctx, scalar, constantFilterSize)                                                                   \
    FIELD(ctx, integer, refractionBlurDepthLimit)                                                            \
    FIELD(ctx, integer, reflectionBlurDepthLimit)                                                            \
    FIELD(ctx, integer, keepShaderCache)                                                                     \
    FIELD(ctx, scalar, importanceLow)                                                                        \
    FIELD(ctx, scalar, importanceHigh)                                                                       \
    FIELD(ctx, integer, transparencyWeightOff)                                                               \
    FIELD(ctx, scalar, footprintScale)
KELO_PARAMETER_STRUCT(BaseStateParameters, BASE_STATE_PARAMETERS);

// The renderer's own car-paint, metallic-paint and fast subsurface-scattering
// materials: a lit base colour with a highlight and a term of their own (car
// paint: flakes that sparkle towards the light; metallic paint: the edge
// colour at grazing angles; fast subsurface scattering: light scattered
// through from behind). Each instance returns the output `output` selects:
// 0 the whole colour, 1 ambient, 2 diffuse, 3 specular, 4 the material's own
// term; the scene connects one instance per output to an adapter's inputs.
#define STANDIN_PAINT_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                   \
    FIELD(ctx, color, base)                                                                                  \
    FIELD(ctx, color, specular)                                                                              \
    FIELD(ctx, scalar, shininess)                                                                            \
    FIELD(ctx, color, ambient)                                                                               \
    FIELD(ctx, color, extra)                                                                                 \
    FIELD(ctx, integer, output)
KELO_PARAMETER_STRUCT(StandinPaintParameters, STANDIN_PAINT_PARAMETERS);

// The renderer's "mia_material": diffuse and a highlight per light sample,
// reported through the light-sample callbacks it finds in "miAMCB", an
// indirect and an incandescent colour, and a mirror reflection; its outputs go
// into the "miXMST" record it finds.
#define STANDIN_MIA_MATERIAL_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                            \
    FIELD(ctx, color, diffuse)                                                                               \
    FIELD(ctx, color, specular)                                                                              \
    FIELD(ctx, scalar, shininess)                                                                            \
    FIELD(ctx, color, indirect)                                                                              \
    FIELD(ctx, color, incandescence)                                                                         \
    FIELD(ctx, scalar, reflectivity)
KELO_PARAMETER_STRUCT(StandinMiaMaterialParameters, STANDIN_MIA_MATERIAL_PARAMETERS);

// The stand-ins' declarations, in the form of the library's own list
// (keloDeclaredShaders.h).
#define STANDIN_DECLARED_SHADERS(SHADER, BARE)                                                               \
    SHADER(foreignPointLight, "color", ForeignPointLightParameters, FOREIGN_POINT_LIGHT_PARAMETERS)          \
    SHADER(foreignEnvironment, "color", ForeignEnvironmentParameters, FOREIGN_ENVIRONMENT_PARAMETERS)        \
    SHADER(foreignVector, "vector", ForeignVectorParameters, FOREIGN_VECTOR_PARAMETERS)                      \
    SHADER(foreignDiffuse, "color", ForeignDiffuseParameters, FOREIGN_DIFFUSE_PARAMETERS)                    \
    SHADER(foreignShadow, "color", ForeignShadowParameters, FOREIGN_SHADOW_PARAMETERS)                       \
    SHADER(foreignVolumeBox, "color", ForeignVolumeBoxParameters, FOREIGN_VOLUME_BOX_PARAMETERS)             \
    SHADER(foreignVolumeSphere, "color", ForeignVolumeSphereParameters, FOREIGN_VOLUME_SPHERE_PARAMETERS)    \
    SHADER(foreignVolumeSlab, "color", ForeignVolumeSlabParameters, FOREIGN_VOLUME_SLAB_PARAMETERS)          \
    SHADER(foreignVolumeCone, "color", ForeignVolumeConeParameters, FOREIGN_VOLUME_CONE_PARAMETERS)          \
    SHADER(foreignFog, KELO_RESULT_TEXT(FOREIGN_FOG_RESULT_FIELDS), ForeignFogParameters,                    \
           FOREIGN_FOG_PARAMETERS)                                                                           \
    SHADER(foreignFogLayers, KELO_RESULT_TEXT(FOREIGN_FOG_LAYERS_RESULT_FIELDS), ForeignFogLayersParameters, \
           FOREIGN_FOG_LAYERS_PARAMETERS)                                                                    \
    SHADER(lightFog, "color", LightFogParameters, LIGHT_FOG_PARAMETERS)                                      \
    SHADER(vornBaseState, "color", BaseStateParameters, BASE_STATE_PARAMETERS)                               \
    SHADER(standinCarPaint, "color", StandinPaintParameters, STANDIN_PAINT_PARAMETERS)                       \
    SHADER(standinMetallicPaint, "color", StandinPaintParameters, STANDIN_PAINT_PARAMETERS)                  \
    SHADER(standinFastSubsurface, "color", StandinPaintParameters, STANDIN_PAINT_PARAMETERS)                 \
    SHADER(standinMiaMaterial, "color", StandinMiaMaterialParameters, STANDIN_MIA_MATERIAL_PARAMETERS)
