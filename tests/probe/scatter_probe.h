// Parameter blocks shared by the scatter tests and their probe shaders.
#pragma once

#include "kelo/keloVornBaseState.h"
#include "vorn/mi_types.h"

struct ScatterCache;

// The scatter parameters as a material's block holds them.
struct ScatterBlock {
    miColor scatterColor{1.0f, 0.5f, 0.25f, 1.0f};
    miScalar scatterRadius = 0.5f;
    miInteger scatterDensity = 2;
    miInteger scatterFalloff = 0;
    miInteger scatterLimit = 4;
    miInteger scatterBuckets = 0;
    miScalar diffuse = 1.0f;
    miColor color{1.0f, 1.0f, 1.0f, 1.0f};
    miScalar translucence = 0.0f;
    miScalar translucenceFocus = 0.0f;
    miScalar translucenceDepth = 0.0f;
    miVector normalInput{0.0f, 0.0f, 0.0f};
    miColor indirectInput{0.0f, 0.0f, 0.0f, 0.0f};
    miColor indirectTint{1.0f, 1.0f, 1.0f, 1.0f};
};

// probeScatterMaterial: compute_scatter with its block and the list it names.
struct ProbeScatterMaterialParameters {
    ScatterBlock scatter;
    ScatterCache** cacheList;
};

// probeScatterLight: its colour, leaving this light data for the material.
struct ProbeScatterLightParameters {
    miColor color;
    miInteger isAmbient;
    miInteger emitDiffuse;
    miBoolean isArea;
    AreaLightData area; // handed over as the area data when isArea is set
};
