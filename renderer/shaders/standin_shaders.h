// The stand-ins' exports and parameter blocks, written the way another shader
// library written against the renderer interface alone would: each shader is
// the renderer's generic function with a version export, and each block a
// plain struct in the renderer's layout. The declarations the renderer reads
// are in vornstandins.decl beside the library; a suite checks the two agree.
#pragma once

#include "vorn/mi_shader_api.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

// The version export (every stand-in answers 2) and the opening of the shader
// export `name`, followed by its body.
#define STANDIN_SHADER(name)                                                                                 \
    STANDIN_EXPORT int name##_version() {                                                                    \
        return 2;                                                                                            \
    }                                                                                                        \
    STANDIN_EXPORT miBoolean name([[maybe_unused]] void* resultPointer, [[maybe_unused]] miState* state,     \
                                  [[maybe_unused]] void* parameterBlock, [[maybe_unused]] void* argument)

// foreignPointLight: a light of another library. It never takes part in the
// shader library's light-loop protocol.
struct ForeignPointLightParameters {
    miColor color;
    miScalar intensity;
    miBoolean shadows;
    miInteger decay; // the power of the distance the light falls off with: 0 none, 1, 2
};

// foreignEnvironment: one colour in every direction.
struct ForeignEnvironmentParameters {
    miColor color;
};

// foreignVector: one vector, for inputs such as a surface's tangent.
struct ForeignVectorParameters {
    miVector value;
};

// foreignDiffuse: a surface of another library, lit by the instance's lights.
struct ForeignDiffuseParameters {
    miColor color;
    miScalar ambient; // added to the lighting, times the colour
};

// foreignShadow: a shadow shader of another library letting `transmission` through.
struct ForeignShadowParameters {
    miColor transmission;
};

// lightFog: the host application's light fog on eye rays, adding `density`
// times the light each light of the instance gives the fog ray.
struct LightFogParameters {
    miScalar density;
};

// Volume primitives of another library. Called by the volume engine with the
// record to fill as their argument; each fills its shape and how the engine
// renders it.
struct ForeignVolumePrimitiveHead {
    miInteger integrationMode; // 0, 3, 4 marched; 1, 2 one material call
    miInteger steps;
    miBoolean jitter;
};
struct ForeignVolumeBoxParameters {
    ForeignVolumePrimitiveHead head;
    miVector corner;
    miVector opposite;
};
struct ForeignVolumeSphereParameters {
    ForeignVolumePrimitiveHead head;
    miScalar radius;
};
struct ForeignVolumeSlabParameters {
    ForeignVolumePrimitiveHead head;
    miScalar zMin;
    miScalar zMax;
};
struct ForeignVolumeConeParameters {
    ForeignVolumePrimitiveHead head;
    miScalar angle; // full opening angle, radians
    miScalar size;
};

// foreignFog: a volume material of another library for marched steps. Its
// extinction is `density` per unit length, falling off by exp(-falloff y) with
// the world height y (0: constant); it scatters `color` times the light of the
// instance's lights (with `lit`) plus `ambient`, and glows `glow`.
struct ForeignFogParameters {
    miColor color;
    miColor glow;
    miScalar density;
    miScalar falloff;
    miScalar ambient;
    miBoolean lit;
};

// foreignFogLayers: a volume material of another library called once for the
// whole interval: it pushes a material pair of colour `color` and extinction
// `density` over the interval, and a thin layer of `layerColor` and
// `layerTransparency` at its middle.
struct ForeignFogLayersParameters {
    miColor color;
    miScalar density;
    miColor layerColor;
    miColor layerTransparency;
};

// vornBaseState: the host application's base library, run as the first state shader.
struct BaseStateParameters {
    miInteger compositingMode;
    miInteger shadowDepthLimit;
    miInteger filterMode;
    miScalar constantFilterSize;
    miInteger refractionBlurDepthLimit;
    miInteger reflectionBlurDepthLimit;
    miInteger keepShaderCache;
    miScalar importanceLow;
    miScalar importanceHigh;
    miInteger transparencyWeightOff;
    miScalar footprintScale;
};

// The renderer's own car-paint, metallic-paint and fast subsurface-scattering
// materials: a lit base colour with a highlight and a term of their own (car
// paint: flakes that sparkle towards the light; metallic paint: the edge
// colour at grazing angles; fast subsurface scattering: light scattered
// through from behind). Each instance returns the output `output` selects:
// 0 the whole colour, 1 ambient, 2 diffuse, 3 specular, 4 the material's own
// term; the scene connects one instance per output to an adapter's inputs.
struct StandinPaintParameters {
    miColor base;
    miColor specular;
    miScalar shininess;
    miColor ambient;
    miColor extra;
    miInteger output;
};

// The renderer's "mia_material": diffuse and a highlight per light sample,
// reported through the light-sample callbacks it finds in "miAMCB", an
// indirect and an incandescent colour, and a mirror reflection; its outputs go
// into the "miXMST" record it finds.
struct StandinMiaMaterialParameters {
    miColor diffuse;
    miColor specular;
    miScalar shininess;
    miColor indirect;
    miColor incandescence;
    miScalar reflectivity;
};
