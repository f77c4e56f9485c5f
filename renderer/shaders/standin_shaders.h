// Parameter blocks of the stand-in shaders (declared to the renderer in
// vornshaders.decl) and the way they are exported.
#pragma once

#include "vorn/mi_shader_api.h"

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

// Every stand-in answers version 2.
#define STANDIN_VERSION(name)                                                                                \
    STANDIN_EXPORT int name##_version() {                                                                    \
        return 2;                                                                                            \
    }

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

// foreignDiffuse: a surface of another library, lit by the instance's lights.
struct ForeignDiffuseParameters {
    miColor color;
    miScalar ambient; // added to the lighting, times the colour
};

// foreignShadow: a shadow shader of another library letting `transmission` through.
struct ForeignShadowParameters {
    miColor transmission;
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
