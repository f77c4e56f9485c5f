// The ocean's wave model: a point of the surface, taken in the x-z plane of
// internal space, turned into a wave height, a foam amount and a perturbed
// shading normal. The waves are bands whose wavelengths fall geometrically
// from the longest to the shortest; each band mixes one regular travelling
// wave with 16 turbulent trains in random directions, its crests lean forward
// by its peaking, and foam rises where the slightly delayed steepness passes a
// threshold, broken up by value noise. Nothing is kept between calls.
#pragma once

#include "kelo/keloRamp.h"
#include "kelo/keloVornBaseState.h"
#include "shaders/keloOceanParameters.h"
#include "vorn/mi_state.h"

#include <cstdint>

// The wave ranges after their clamps.
struct OceanRanges {
    miScalar scale;         // at least 0.0001
    miScalar minWavelength; // the shorter of the two, at least 0.00001
    miScalar maxWavelength;
    miScalar bands; // bandCount - 0.00001, at most mostOceanBands
    miScalar ratio; // of one band's wavelength to the one before
};

OceanRanges oceanPrepareRanges(miScalar scale, miScalar minWavelength, miScalar maxWavelength,
                               miScalar bandCount);

// Everything the bands are made from but the point and the time.
struct OceanWaveSettings {
    OceanRanges ranges;
    miScalar wind[2];
    miScalar drift;
    miScalar spread;
    const Ramp* heightRamp;
    const Ramp* turbulenceRamp;
    const Ramp* peakingRamp;
    miScalar foamEmission;
    miScalar foamThreshold;
    miScalar foamFootprint; // the screen footprint as it fades small bands from the foam
};

// A position of the sea in the x-z plane of internal space.
struct OceanPosition {
    float x;
    float y;
};

// Most positions one walk over the bands takes: a height and the two beside it for the normal.
constexpr int mostOceanPositions = 3;

// Sets heights[k] of the waves at positions[k] at time t (count positions, at
// most mostOceanPositions), and the foam at the first position when foam is
// given. The bands' constants are worked out once for all positions.
void oceanWaveBands(const OceanPosition* positions, int count, float t, float* heights, float* foam,
                    const OceanWaveSettings& settings);

// The base state's footprint scale, or 0.002053 without a base state.
miScalar oceanFootprintScale(const VornBaseState* base);

// The state vector that a shader connected to heightOffset reads as its
// position: the ray origin in the fog and fluid modes, else the texture vector
// the object's user data names (when the state has it), else the intersection
// point.
miVector* oceanReferencePosition(miState* state, const VornBaseState* base);

// The height always, the foam when foam is given; with a normal, the normal
// perturbed by the waves (three evaluations of the bands, one without).
void oceanEvaluate(float* height, float* foam, miVector* normal, miState* state,
                   const OceanShaderParameters* paras);
