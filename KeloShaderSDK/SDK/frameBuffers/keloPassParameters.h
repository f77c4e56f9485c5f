// Parameter blocks of the render-pass shaders. Every block begins with the
// five-word head that PassShader reads; the words after it belong to the
// shader's computation. The scene lays the blocks out from the shaders'
// declarations, so every offset below is part of the format.
#pragma once

#include "foundation/keloParameterList.h"

#include <cstddef>

// Words 0-4 of every render-pass shader's block.
#define KELO_PASS_SHADER_HEAD(FIELD, ctx)                                                                    \
    FIELD(ctx, integer, nonMaterialPass, 0, "index into FrameBufferData::nonMaterialPasses")                 \
    FIELD(ctx, integer, passIndex, 0, "tested against the shaded instance's pass mask")                      \
    FIELD(ctx, boolean, writeBlack, false,                                                                   \
          "a non-contributing object writes black instead of continuing the ray")                            \
    FIELD(ctx, boolean, useSeeThroughFlag, false, "gate on the see-through flag instead of the threshold")   \
    FIELD(ctx, scalar, transparencyThreshold, 0, "transparency above which a surface is see-through")
// This list takes only FIELD and ctx, unlike the full lists, so that each of them can splice it in
// through GROUP. A word added to it moves whatever follows the head: the first own field of a
// block would go from byte 20 to byte 24, and the assertions at the end would stop the build.
KELO_PARAMETER_RUN_STRUCT(PassShaderParameters, KELO_PASS_SHADER_HEAD);

// Two numberings meet here: optionWord5 names word 5 of the occlusion options but lies at word 15
// of this block. The outputMode codes 2 to 4 for world, camera and object also differ from
// NormalParameters::space, where 1 is camera and 2 is object, so a value cannot be carried from
// one to the other. Remarks between entries need the block form, because a line comment would
// swallow the continued lines after it.
#define KELO_AMBIENT_OCCLUSION_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                          \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)                                            \
    FIELD(ctx, boolean, useCustomSettings, false, "false: every field below keeps its default")              \
    FIELD(ctx, integer, rayCount, 0, "ray count of the occlusion call when not 0")                           \
    FIELD(ctx, color, unoccludedColor, KELO_RGBA(1, 1, 1, 1), "colour at full exposure")                     \
    FIELD(ctx, color, occludedColor, KELO_RGBA(0, 0, 0, 1), "colour at full occlusion")                      \
    FIELD(ctx, scalar, optionWord5, 0, "occlusion options words 5, 6 and 8 when positive")                   \
    FIELD(ctx, scalar, optionWord6, 0, "occlusion options word 6 when positive")                             \
    FIELD(ctx, scalar, optionWord8, 0, "occlusion options word 8 when positive")                             \
    FIELD(ctx, boolean, useReflectionDirection, false,                                                       \
          "occlude around the reflection direction instead of the normal")                                   \
    FIELD(ctx, integer, optionWord9, 0, "occlusion options word 9 when positive")                            \
    FIELD(ctx, boolean, exposureInAlpha, false, "the exposure goes into alpha")                              \
    FIELD(ctx, integer, outputMode, 0,                                                                       \
          "what the pass holds: 0 the blended colour, other modes the raw occlusion") /* 0 blend, 1          \
          environment-lit, 2-4 the returned direction in world, camera, object space */
KELO_PARAMETER_STRUCT(AmbientOcclusionParameters, KELO_AMBIENT_OCCLUSION_PARAMETERS);

// By default depth 0 lands on 0 and depth 1 on 1, so remap needs a depth range from the scene to
// cover anything wider.
#define KELO_CAMERA_DEPTH_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                               \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)                                            \
    FIELD(ctx, boolean, remap, false, "map [nearDepth, farDepth] onto [outputMin, outputMax]")               \
    FIELD(ctx, scalar, nearDepth, 0, "depth mapped onto outputMin")                                          \
    FIELD(ctx, scalar, farDepth, 1, "depth mapped onto outputMax")                                           \
    FIELD(ctx, scalar, outputMin, 0, "value written at nearDepth")                                           \
    FIELD(ctx, scalar, outputMax, 1, "value written at farDepth")
KELO_PARAMETER_STRUCT(CameraDepthParameters, KELO_CAMERA_DEPTH_PARAMETERS);

// A field added after the GROUP line changes this shader's block alone, whereas one added to the
// head reaches every block. The size assertion for head-only blocks then no longer fits this
// struct.
#define KELO_COVERAGE_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                   \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)
KELO_PARAMETER_STRUCT(CoverageParameters, KELO_COVERAGE_PARAMETERS);

#define KELO_INCIDENCE_CAMERA_NORMAL_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                    \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)
KELO_PARAMETER_STRUCT(IncidenceCameraNormalParameters, KELO_INCIDENCE_CAMERA_NORMAL_PARAMETERS);

#define KELO_MOTION_VECTOR_3D_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                           \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)
KELO_PARAMETER_STRUCT(MotionVector3DParameters, KELO_MOTION_VECTOR_3D_PARAMETERS);

// Has no fields for an output range; those belong to the normalised variant below.
#define KELO_MOTION_VECTOR_2D_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                           \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)
KELO_PARAMETER_STRUCT(MotionVector2DParameters, KELO_MOTION_VECTOR_2D_PARAMETERS);

// useImageSize defaults to true, so a scene that sets maxDisplacement must also set useImageSize
// to false, or the number is not read. The output ends are tied to direction, not to length:
// opposite displacements of the largest size give outputMin and outputMax.
#define KELO_MOTION_VECTOR_2D_NORMALIZED_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)                                            \
    FIELD(ctx, boolean, useImageSize, true, "the largest displacement is the image's larger side in pixels") \
    FIELD(ctx, scalar, outputMin, 0, "value of the largest displacement to the left or down")                \
    FIELD(ctx, scalar, outputMax, 1, "value of the largest displacement to the right or up")                 \
    FIELD(ctx, scalar, maxDisplacement, 1, "read only when useImageSize is false")                           \
    FIELD(ctx, boolean, magnitudeInZ, false, "z carries the displacement's length")
KELO_PARAMETER_STRUCT(MotionVector2DNormalizedParameters, KELO_MOTION_VECTOR_2D_NORMALIZED_PARAMETERS);

// The default of 0 means world space. normalInSpace, which converts normals for the frame-buffer
// writers, falls back to world in the same way.
#define KELO_NORMAL_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                     \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)                                            \
    FIELD(ctx, integer, space, 0, "1 camera, 2 object, any other value world")
KELO_PARAMETER_STRUCT(NormalParameters, KELO_NORMAL_PARAMETERS);

#define KELO_UV_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                         \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)                                            \
    FIELD(ctx, boolean, labelInZ, false, "z carries the object label")
KELO_PARAMETER_STRUCT(UVParameters, KELO_UV_PARAMETERS);

#define KELO_WORLD_POSITION_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                             \
    GROUP(ctx, PassShaderParameters, head, KELO_PASS_SHADER_HEAD)
KELO_PARAMETER_STRUCT(WorldPositionParameters, KELO_WORLD_POSITION_PARAMETERS);

// passIndex at byte 4 leaves exactly one word before it, so nonMaterialPass needs no test of its
// own. The size rules out padding at the end, which would push the first field after the head past
// byte 20.
static_assert(offsetof(PassShaderParameters, passIndex) == 4 &&
                  offsetof(PassShaderParameters, writeBlack) == 8 &&
                  offsetof(PassShaderParameters, useSeeThroughFlag) == 12 &&
                  offsetof(PassShaderParameters, transparencyThreshold) == 16 &&
                  sizeof(PassShaderParameters) == 20,
              "render-pass parameter head: words 0-4");
// A byte offset divided by four gives the word. unoccludedColor at byte 28 is word 7 and fills
// four words, so occludedColor starts at word 11, byte 44, and optionWord5 at word 15, byte 60.
// Offsets do not reveal a change of type: an integer turned into a scalar of the same size would
// still pass, yet the scene's data would be misread.
static_assert(offsetof(AmbientOcclusionParameters, useCustomSettings) == 20 &&
                  offsetof(AmbientOcclusionParameters, rayCount) == 24 &&
                  offsetof(AmbientOcclusionParameters, unoccludedColor) == 28 &&
                  offsetof(AmbientOcclusionParameters, occludedColor) == 44 &&
                  offsetof(AmbientOcclusionParameters, optionWord5) == 60,
              "ambient occlusion: words 5-15");
// A boolean fills a whole word, as the steps from 72 to 76 and from 80 to 84 show. outputMode is
// the last word, so the size is 84 + 4 = 88, and a field appended after it needs a new size here.
static_assert(offsetof(AmbientOcclusionParameters, optionWord6) == 64 &&
                  offsetof(AmbientOcclusionParameters, optionWord8) == 68 &&
                  offsetof(AmbientOcclusionParameters, useReflectionDirection) == 72 &&
                  offsetof(AmbientOcclusionParameters, optionWord9) == 76 &&
                  offsetof(AmbientOcclusionParameters, exposureInAlpha) == 80 &&
                  offsetof(AmbientOcclusionParameters, outputMode) == 84 &&
                  sizeof(AmbientOcclusionParameters) == 88,
              "ambient occlusion: words 16-21");
// Each field is tested by name, so swapping two scalars such as outputMin and outputMax fails
// although the size stays 40.
static_assert(offsetof(CameraDepthParameters, remap) == 20 &&
                  offsetof(CameraDepthParameters, nearDepth) == 24 &&
                  offsetof(CameraDepthParameters, farDepth) == 28 &&
                  offsetof(CameraDepthParameters, outputMin) == 32 &&
                  offsetof(CameraDepthParameters, outputMax) == 36 && sizeof(CameraDepthParameters) == 40,
              "camera depth: words 5-9");
// The size is enough for these blocks: the head is their only member and so lies at byte 0.
static_assert(sizeof(CoverageParameters) == 20 && sizeof(IncidenceCameraNormalParameters) == 20 &&
                  sizeof(MotionVector3DParameters) == 20 && sizeof(MotionVector2DParameters) == 20 &&
                  sizeof(WorldPositionParameters) == 20,
              "computations without parameters have the head only");
// Equal in size to CameraDepthParameters but not interchangeable with it: word 7 is outputMax here
// and farDepth there.
static_assert(offsetof(MotionVector2DNormalizedParameters, useImageSize) == 20 &&
                  offsetof(MotionVector2DNormalizedParameters, outputMin) == 24 &&
                  offsetof(MotionVector2DNormalizedParameters, outputMax) == 28 &&
                  offsetof(MotionVector2DNormalizedParameters, maxDisplacement) == 32 &&
                  offsetof(MotionVector2DNormalizedParameters, magnitudeInZ) == 36 &&
                  sizeof(MotionVector2DNormalizedParameters) == 40,
              "normalised 2D motion: words 5-9");
// One word after the head: 20 + 4 = 24 bytes.
static_assert(offsetof(NormalParameters, space) == 20 && sizeof(NormalParameters) == 24, "normal: word 5");
static_assert(offsetof(UVParameters, labelInZ) == 20 && sizeof(UVParameters) == 24,
              "texture coordinates: word 5");
