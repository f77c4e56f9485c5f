// Parameter blocks of the render-pass shaders. Every block begins with the
// five-word head that PassShader reads; the words after it belong to the
// shader's computation. The scene lays the blocks out from the shaders'
// declarations, so every offset below is part of the format.
#pragma once

#include "vorn/mi_types.h"

#include <cstddef>

// Words 0-4 of every render-pass shader's block.
struct PassShaderParameters {
    miInteger nonMaterialPass;      // index into FrameBufferData::nonMaterialPasses
    miInteger passIndex;            // tested against the shaded instance's pass mask
    miBoolean writeBlack;           // a non-contributing object writes black instead of continuing the ray
    miBoolean useSeeThroughFlag;    // gate on the see-through flag instead of the threshold
    miScalar transparencyThreshold; // transparency above which a surface is see-through
};

struct AmbientOcclusionParameters {
    PassShaderParameters head;
    miBoolean useCustomSettings; // false: every field below keeps its default
    miInteger rayCount;          // ray count of the occlusion call when not 0
    miColor unoccludedColor;     // colour at full exposure
    miColor occludedColor;       // colour at full occlusion
    miScalar optionWord5;        // occlusion options words 5, 6 and 8 when positive
    miScalar optionWord6;
    miScalar optionWord8;
    miBoolean useReflectionDirection; // occlude around the reflection direction instead of the normal
    miInteger optionWord9;            // occlusion options word 9 when positive
    miBoolean exposureInAlpha;
    miInteger
        outputMode; // 0 blend, 1 environment-lit, 2-4 the returned direction in world, camera, object space
};

struct CameraDepthParameters {
    PassShaderParameters head;
    miBoolean remap; // map [nearDepth, farDepth] onto [outputMin, outputMax]
    miScalar nearDepth;
    miScalar farDepth;
    miScalar outputMin;
    miScalar outputMax;
};

struct CoverageParameters {
    PassShaderParameters head;
};

struct IncidenceCameraNormalParameters {
    PassShaderParameters head;
};

struct MotionVector3DParameters {
    PassShaderParameters head;
};

struct MotionVector2DParameters {
    PassShaderParameters head;
};

struct MotionVector2DNormalizedParameters {
    PassShaderParameters head;
    miBoolean useImageSize; // the largest displacement is the image's larger side in pixels
    miScalar outputMin;
    miScalar outputMax;
    miScalar maxDisplacement; // read only when useImageSize is false
    miBoolean magnitudeInZ;
};

struct NormalParameters {
    PassShaderParameters head;
    miInteger space; // 1 camera, 2 object, any other value world
};

struct UVParameters {
    PassShaderParameters head;
    miBoolean labelInZ; // z carries the object label
};

struct WorldPositionParameters {
    PassShaderParameters head;
};

static_assert(offsetof(PassShaderParameters, passIndex) == 4 &&
                  offsetof(PassShaderParameters, writeBlack) == 8 &&
                  offsetof(PassShaderParameters, useSeeThroughFlag) == 12 &&
                  offsetof(PassShaderParameters, transparencyThreshold) == 16 &&
                  sizeof(PassShaderParameters) == 20,
              "render-pass parameter head: words 0-4");
static_assert(offsetof(AmbientOcclusionParameters, useCustomSettings) == 20 &&
                  offsetof(AmbientOcclusionParameters, rayCount) == 24 &&
                  offsetof(AmbientOcclusionParameters, unoccludedColor) == 28 &&
                  offsetof(AmbientOcclusionParameters, occludedColor) == 44 &&
                  offsetof(AmbientOcclusionParameters, optionWord5) == 60,
              "ambient occlusion: words 5-15");
static_assert(offsetof(AmbientOcclusionParameters, optionWord6) == 64 &&
                  offsetof(AmbientOcclusionParameters, optionWord8) == 68 &&
                  offsetof(AmbientOcclusionParameters, useReflectionDirection) == 72 &&
                  offsetof(AmbientOcclusionParameters, optionWord9) == 76 &&
                  offsetof(AmbientOcclusionParameters, exposureInAlpha) == 80 &&
                  offsetof(AmbientOcclusionParameters, outputMode) == 84 &&
                  sizeof(AmbientOcclusionParameters) == 88,
              "ambient occlusion: words 16-21");
static_assert(offsetof(CameraDepthParameters, remap) == 20 &&
                  offsetof(CameraDepthParameters, nearDepth) == 24 &&
                  offsetof(CameraDepthParameters, farDepth) == 28 &&
                  offsetof(CameraDepthParameters, outputMin) == 32 &&
                  offsetof(CameraDepthParameters, outputMax) == 36 && sizeof(CameraDepthParameters) == 40,
              "camera depth: words 5-9");
static_assert(sizeof(CoverageParameters) == 20 && sizeof(IncidenceCameraNormalParameters) == 20 &&
                  sizeof(MotionVector3DParameters) == 20 && sizeof(MotionVector2DParameters) == 20 &&
                  sizeof(WorldPositionParameters) == 20,
              "computations without parameters have the head only");
static_assert(offsetof(MotionVector2DNormalizedParameters, useImageSize) == 20 &&
                  offsetof(MotionVector2DNormalizedParameters, outputMin) == 24 &&
                  offsetof(MotionVector2DNormalizedParameters, outputMax) == 28 &&
                  offsetof(MotionVector2DNormalizedParameters, maxDisplacement) == 32 &&
                  offsetof(MotionVector2DNormalizedParameters, magnitudeInZ) == 36 &&
                  sizeof(MotionVector2DNormalizedParameters) == 40,
              "normalised 2D motion: words 5-9");
static_assert(offsetof(NormalParameters, space) == 20 && sizeof(NormalParameters) == 24, "normal: word 5");
static_assert(offsetof(UVParameters, labelInZ) == 20 && sizeof(UVParameters) == 24,
              "texture coordinates: word 5");
