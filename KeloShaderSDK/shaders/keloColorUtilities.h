// Parameter blocks of the colour utilities (keloColorUtilities.cpp): the
// colour-operation head, then the pass-writing input and the parameters read
// with pass writes suspended.
#pragma once

#include "framework/keloColorOperationShader.h"
#include "kelo/keloRamp.h"
#include "noiseAndRamps/keloRampParameters.h"

// Defines the parameter memory of the colour shaders as macro lists, and KELO_PARAMETER_STRUCT
// turns a list into a struct. A list names its fields, types, defaults and help texts once, so
// another expansion with different FIELD, GROUP and ARRAY macros sees the same data in the same
// order. The order of the entries is the order in memory, with the colour-operation head first.
// Shaders with the same inputs share one list but keep struct types of their own. The assertions
// at the end fix the offsets, so a moved, added or resized entry stops the build.
#define KELO_CLAMP_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                      \
    KELO_COLOR_OPERATION_HEAD(FIELD, ctx)                                                                    \
    FIELD(ctx, color, input, KELO_RGBA(0, 0, 0, 0), "the colour clamped")                                    \
    FIELD(ctx, color, minimum, KELO_RGBA(0, 0, 0, 0), "the lower bound per channel")                         \
    FIELD(ctx, color, maximum, KELO_RGBA(1, 1, 1, 1), "the upper bound per channel")
KELO_PARAMETER_STRUCT(ClampParameters, KELO_CLAMP_PARAMETERS);

// The three entries are vectors, not colours, so this block carries no alpha and its fields lie 12
// bytes apart instead of 16.
#define KELO_CONTRAST_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                   \
    KELO_COLOR_OPERATION_HEAD(FIELD, ctx)                                                                    \
    FIELD(ctx, vector, input, KELO_XYZ(0, 0, 0), "the value whose contrast changes")                         \
    FIELD(ctx, vector, contrast, KELO_XYZ(1, 1, 1), "the contrast per component; 1 leaves the input")        \
    FIELD(ctx, vector, bias, KELO_XYZ(0.5, 0.5, 0.5), "the input that maps to 0.5")
KELO_PARAMETER_STRUCT(ContrastParameters, KELO_CONTRAST_PARAMETERS);

#define KELO_GAMMA_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                      \
    KELO_COLOR_OPERATION_HEAD(FIELD, ctx)                                                                    \
    FIELD(ctx, vector, input, KELO_XYZ(0, 0, 0), "the value corrected")                                      \
    FIELD(ctx, vector, gamma, KELO_XYZ(1, 1, 1), "the gamma per component; 1 leaves the input")
KELO_PARAMETER_STRUCT(GammaParameters, KELO_GAMMA_PARAMETERS);

// HSV to RGB (hue in degrees), luminance and RGB to HSV: the input alone.
#define KELO_SINGLE_COLOR_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                               \
    KELO_COLOR_OPERATION_HEAD(FIELD, ctx)                                                                    \
    FIELD(ctx, color, input, KELO_RGBA(0, 0, 0, 0), "the colour converted")
// One list gives three separate types with the same layout, so templates can still tell the
// shaders apart. A field added to the list appears in all three.
KELO_PARAMETER_STRUCT(HsvToRgbParameters, KELO_SINGLE_COLOR_PARAMETERS);
KELO_PARAMETER_STRUCT(LuminanceParameters, KELO_SINGLE_COLOR_PARAMETERS);
KELO_PARAMETER_STRUCT(RgbToHsvParameters, KELO_SINGLE_COLOR_PARAMETERS);

// Remap colour and remap HSV: the input range onto [0, 1], three float ramps
// (red, green, blue or hue, saturation, value), then onto the output range.
#define KELO_REMAP_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                                      \
    KELO_COLOR_OPERATION_HEAD(FIELD, ctx)                                                                    \
    FIELD(ctx, color, input, KELO_RGBA(0, 0, 0, 0), "the colour remapped")                                   \
    FIELD(ctx, scalar, inputMin, 0, "the input mapped to the ramps' start")                                  \
    FIELD(ctx, scalar, inputMax, 1, "the input mapped to the ramps' end")                                    \
    FIELD(ctx, scalar, outputMin, 0, "the output at the ramps' 0")                                           \
    FIELD(ctx, scalar, outputMax, 1, "the output at the ramps' 1")                                           \
    ARRAY(ctx, rampFloat, ramp1, "remaps the first channel")                                                 \
    ARRAY(ctx, rampFloat, ramp2, "remaps the second channel")                                                \
    ARRAY(ctx, rampFloat, ramp3, "remaps the third channel")
// Both remap structs come from the same list. The assertions on RemapColorParameters therefore
// hold for RemapHsvParameters too, as long as the two keep sharing it.
KELO_PARAMETER_STRUCT(RemapColorParameters, KELO_REMAP_PARAMETERS);
KELO_PARAMETER_STRUCT(RemapHsvParameters, KELO_REMAP_PARAMETERS);

// The head takes the first 16 bytes, words 0 to 3. Three colours of 16 bytes follow at 16, 32 and
// 48 and end at 64, which is word 15 inclusive.
static_assert(offsetof(ClampParameters, input) == 16 && offsetof(ClampParameters, minimum) == 32 &&
                  offsetof(ClampParameters, maximum) == 48 && sizeof(ClampParameters) == 64,
              "clamp: words 4-15");
// Vectors take 12 bytes with no padding between them: 16, 28 and 40, ending at 52.
static_assert(offsetof(ContrastParameters, input) == 16 && offsetof(ContrastParameters, contrast) == 28 &&
                  offsetof(ContrastParameters, bias) == 40 && sizeof(ContrastParameters) == 52,
              "contrast: words 4-12");
// Two vectors after the head: 16 + 2 * 12 = 40 bytes, or ten words.
static_assert(offsetof(GammaParameters, input) == 16 && offsetof(GammaParameters, gamma) == 28 &&
                  sizeof(GammaParameters) == 40,
              "gamma: words 4-9");
// Checking one of the three single-input structs is enough, because they expand the same list.
static_assert(offsetof(LuminanceParameters, input) == 16 && sizeof(LuminanceParameters) == 32,
              "single input: words 4-7");
// The four scalars fill bytes 32 to 47. The ramps then start 20 bytes apart, at 48, 68 and 88, and
// the block ends at 108, which is 27 words. A change to the size of a ramp array moves ramp2 and
// ramp3 and fails here.
static_assert(offsetof(RemapColorParameters, inputMin) == 32 &&
                  offsetof(RemapColorParameters, outputMax) == 44 &&
                  offsetof(RemapColorParameters, ramp1) == 48 &&
                  offsetof(RemapColorParameters, ramp2) == 68 &&
                  offsetof(RemapColorParameters, ramp3) == 88 && sizeof(RemapColorParameters) == 108,
              "remap: words 4-26");
