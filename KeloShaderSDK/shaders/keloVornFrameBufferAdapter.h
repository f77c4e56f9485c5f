// Parameter blocks and result records of the frame-buffer adapters
// (keloVornFrameBufferAdapter.cpp). The records the renderer's "mia_material"
// shader and its adapter pass between them are the renderer's.
#pragma once

#include "framework/keloUtilities.h"
#include "vorn/mi_mia_records.h"

#include <cstddef>

// Words 3-113 of every adapter block: the material's colour and one input per
// PassType it can feed (pass<k> feeds PassType k; 23, 24, 30, 32 and 33 have none).
#define KELO_ADAPTER_PASS_INPUTS(FIELD, ctx)                                                                 \
    FIELD(ctx, color, color) /* the result colour, also PassType 0 */                                        \
    FIELD(ctx, color, pass34)                                                                                \
    FIELD(ctx, color, pass1)                                                                                 \
    FIELD(ctx, color, pass2)                                                                                 \
    FIELD(ctx, color, pass3)                                                                                 \
    FIELD(ctx, color, pass4)                                                                                 \
    FIELD(ctx, color, pass5)                                                                                 \
    FIELD(ctx, color, pass6)                                                                                 \
    FIELD(ctx, color, pass7)                                                                                 \
    FIELD(ctx, color, pass8)                                                                                 \
    FIELD(ctx, color, pass9)                                                                                 \
    FIELD(ctx, color, pass10)                                                                                \
    FIELD(ctx, color, pass11)                                                                                \
    FIELD(ctx, color, pass12)                                                                                \
    FIELD(ctx, scalar, pass13)                                                                               \
    FIELD(ctx, color, pass14)                                                                                \
    FIELD(ctx, scalar, pass15)                                                                               \
    FIELD(ctx, color, pass16)                                                                                \
    FIELD(ctx, color, pass17)                                                                                \
    FIELD(ctx, color, pass18)                                                                                \
    FIELD(ctx, color, pass19)                                                                                \
    FIELD(ctx, color, pass20)                                                                                \
    FIELD(ctx, color, pass21)                                                                                \
    FIELD(ctx, color, pass22)                                                                                \
    FIELD(ctx, color, pass25)                                                                                \
    FIELD(ctx, color, pass31)                                                                                \
    FIELD(ctx, color, pass26)                                                                                \
    FIELD(ctx, color, pass28)                                                                                \
    FIELD(ctx, color, pass29)                                                                                \
    FIELD(ctx, scalar, pass27)
KELO_PARAMETER_RUN_STRUCT(AdapterPassInputs, KELO_ADAPTER_PASS_INPUTS);

static_assert(offsetof(AdapterPassInputs, pass34) == 16 && offsetof(AdapterPassInputs, pass1) == 32 &&
                  offsetof(AdapterPassInputs, pass13) == 224 && offsetof(AdapterPassInputs, pass14) == 228 &&
                  offsetof(AdapterPassInputs, pass15) == 244 && offsetof(AdapterPassInputs, pass16) == 248 &&
                  offsetof(AdapterPassInputs, pass25) == 360 && offsetof(AdapterPassInputs, pass31) == 376 &&
                  offsetof(AdapterPassInputs, pass26) == 392 && offsetof(AdapterPassInputs, pass28) == 408 &&
                  offsetof(AdapterPassInputs, pass29) == 424 && offsetof(AdapterPassInputs, pass27) == 440 &&
                  sizeof(AdapterPassInputs) == 444,
              "adapter inputs: block words 3-113");

// The three colours after the result colour, cleared by the adapters.
#define KELO_ADAPTER_RESULT_HEAD(FIELD, ctx)                                                                 \
    FIELD(ctx, color, color)                                                                                 \
    FIELD(ctx, color, clear1)                                                                                \
    FIELD(ctx, color, clear2)                                                                                \
    FIELD(ctx, color, clear3)

// Values the adapters pass through from their material into the result from
// word 16, in runs the three adapters share: the fast subsurface material has
// the first ten, the metallic paint 22, the car paint 28.
#define KELO_PASS_THROUGH_0_TO_9(FIELD, ctx)                                                                 \
    FIELD(ctx, color, passThrough0)                                                                          \
    FIELD(ctx, color, passThrough1)                                                                          \
    FIELD(ctx, color, passThrough2)                                                                          \
    FIELD(ctx, color, passThrough3)                                                                          \
    FIELD(ctx, color, passThrough4)                                                                          \
    FIELD(ctx, color, passThrough5)                                                                          \
    FIELD(ctx, color, passThrough6)                                                                          \
    FIELD(ctx, color, passThrough7)                                                                          \
    FIELD(ctx, color, passThrough8)                                                                          \
    FIELD(ctx, color, passThrough9)
#define KELO_PASS_THROUGH_10_TO_21(FIELD, ctx)                                                               \
    FIELD(ctx, color, passThrough10)                                                                         \
    FIELD(ctx, color, passThrough11)                                                                         \
    FIELD(ctx, color, passThrough12)                                                                         \
    FIELD(ctx, color, passThrough13)                                                                         \
    FIELD(ctx, color, passThrough14)                                                                         \
    FIELD(ctx, color, passThrough15)                                                                         \
    FIELD(ctx, color, passThrough16)                                                                         \
    FIELD(ctx, color, passThrough17)                                                                         \
    FIELD(ctx, color, passThrough18)                                                                         \
    FIELD(ctx, color, passThrough19)                                                                         \
    FIELD(ctx, color, passThrough20)                                                                         \
    FIELD(ctx, vector, passThrough21)

// The further outputs of the renderer's car paint, passed through
// into the result from word 16.
#define KELO_CAR_PAINT_PASS_THROUGH(FIELD, ctx)                                                              \
    KELO_PASS_THROUGH_0_TO_9(FIELD, ctx)                                                                     \
    KELO_PASS_THROUGH_10_TO_21(FIELD, ctx)                                                                   \
    FIELD(ctx, color, passThrough22)                                                                         \
    FIELD(ctx, color, passThrough23)                                                                         \
    FIELD(ctx, color, passThrough24)                                                                         \
    FIELD(ctx, color, passThrough25)                                                                         \
    FIELD(ctx, color, passThrough26)                                                                         \
    FIELD(ctx, color, passThrough27)
#define KELO_CAR_PAINT_ADAPTER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                          \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    GROUP(ctx, AdapterPassInputs, inputs, KELO_ADAPTER_PASS_INPUTS)                                          \
    KELO_CAR_PAINT_PASS_THROUGH(FIELD, ctx)
KELO_PARAMETER_STRUCT(MiCarPaintPhenXAdapterParameters, KELO_CAR_PAINT_ADAPTER_PARAMETERS);
#define KELO_CAR_PAINT_ADAPTER_RESULT(FIELD, ctx)                                                            \
    KELO_ADAPTER_RESULT_HEAD(FIELD, ctx)                                                                     \
    KELO_CAR_PAINT_PASS_THROUGH(FIELD, ctx)
KELO_PARAMETER_RUN_STRUCT(MiCarPaintPhenXAdapterResult, KELO_CAR_PAINT_ADAPTER_RESULT);
static_assert(offsetof(MiCarPaintPhenXAdapterParameters, inputs) == 12 &&
                  offsetof(MiCarPaintPhenXAdapterParameters, passThrough0) == 456 &&
                  offsetof(MiCarPaintPhenXAdapterParameters, passThrough21) == 792 &&
                  offsetof(MiCarPaintPhenXAdapterResult, passThrough21) == 400 &&
                  offsetof(MiCarPaintPhenXAdapterResult, passThrough0) == 64 &&
                  sizeof(MiCarPaintPhenXAdapterParameters) == 900 &&
                  sizeof(MiCarPaintPhenXAdapterResult) == 508,
              "car paint: 28 values: block of 225 words, result of 127");

// The further outputs of the renderer's metallic paint, passed through
// into the result from word 16.
#define KELO_METALLIC_PAINT_PASS_THROUGH(FIELD, ctx)                                                         \
    KELO_PASS_THROUGH_0_TO_9(FIELD, ctx)                                                                     \
    KELO_PASS_THROUGH_10_TO_21(FIELD, ctx)
#define KELO_METALLIC_PAINT_ADAPTER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                     \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    GROUP(ctx, AdapterPassInputs, inputs, KELO_ADAPTER_PASS_INPUTS)                                          \
    KELO_METALLIC_PAINT_PASS_THROUGH(FIELD, ctx)
KELO_PARAMETER_STRUCT(MiMetallicPaintXAdapterParameters, KELO_METALLIC_PAINT_ADAPTER_PARAMETERS);
#define KELO_METALLIC_PAINT_ADAPTER_RESULT(FIELD, ctx)                                                       \
    KELO_ADAPTER_RESULT_HEAD(FIELD, ctx)                                                                     \
    KELO_METALLIC_PAINT_PASS_THROUGH(FIELD, ctx)
KELO_PARAMETER_RUN_STRUCT(MiMetallicPaintXAdapterResult, KELO_METALLIC_PAINT_ADAPTER_RESULT);
static_assert(offsetof(MiMetallicPaintXAdapterParameters, inputs) == 12 &&
                  offsetof(MiMetallicPaintXAdapterParameters, passThrough0) == 456 &&
                  offsetof(MiMetallicPaintXAdapterParameters, passThrough21) == 792 &&
                  offsetof(MiMetallicPaintXAdapterResult, passThrough21) == 400 &&
                  offsetof(MiMetallicPaintXAdapterResult, passThrough0) == 64 &&
                  sizeof(MiMetallicPaintXAdapterParameters) == 804 &&
                  sizeof(MiMetallicPaintXAdapterResult) == 412,
              "metallic paint: 22 values: block of 201 words, result of 103");

// The further outputs of the renderer's fast subsurface scattering, passed through
// into the result from word 16.
#define KELO_FAST_SSS_PASS_THROUGH(FIELD, ctx) KELO_PASS_THROUGH_0_TO_9(FIELD, ctx)
#define KELO_FAST_SSS_ADAPTER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                           \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    GROUP(ctx, AdapterPassInputs, inputs, KELO_ADAPTER_PASS_INPUTS)                                          \
    KELO_FAST_SSS_PASS_THROUGH(FIELD, ctx)
KELO_PARAMETER_STRUCT(MisssFastShaderXAdapterParameters, KELO_FAST_SSS_ADAPTER_PARAMETERS);
#define KELO_FAST_SSS_ADAPTER_RESULT(FIELD, ctx)                                                             \
    KELO_ADAPTER_RESULT_HEAD(FIELD, ctx)                                                                     \
    KELO_FAST_SSS_PASS_THROUGH(FIELD, ctx)
KELO_PARAMETER_RUN_STRUCT(MisssFastShaderXAdapterResult, KELO_FAST_SSS_ADAPTER_RESULT);
static_assert(offsetof(MisssFastShaderXAdapterParameters, inputs) == 12 &&
                  offsetof(MisssFastShaderXAdapterParameters, passThrough0) == 456 &&
                  offsetof(MisssFastShaderXAdapterResult, passThrough0) == 64 &&
                  sizeof(MisssFastShaderXAdapterParameters) == 616 &&
                  sizeof(MisssFastShaderXAdapterResult) == 224,
              "fast subsurface scattering: 10 values: block of 154 words, result of 56");

// ---- The "mia_material" adapter.
#define KELO_MIA_MATERIAL_ADAPTER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                       \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, shader, material)          /* the renderer material run; 0: nothing is run */                 \
    FIELD(ctx, boolean, disableCallbacks) /* no light-sample callbacks: passes from the output record */
KELO_PARAMETER_STRUCT(MiaMaterialXAdapterParameters, KELO_MIA_MATERIAL_ADAPTER_PARAMETERS);

// Output-record slots 1 to 22 and word 95 (record words 7-95), copied into
// the result from word 16.
#define KELO_MIA_OUTPUT_COPY(FIELD, ctx)                                                                     \
    FIELD(ctx, color, slot1)                                                                                 \
    FIELD(ctx, color, slot2)                                                                                 \
    FIELD(ctx, color, slot3)                                                                                 \
    FIELD(ctx, color, slot4)                                                                                 \
    FIELD(ctx, color, slot5)                                                                                 \
    FIELD(ctx, color, slot6)                                                                                 \
    FIELD(ctx, color, slot7)                                                                                 \
    FIELD(ctx, color, slot8)                                                                                 \
    FIELD(ctx, color, slot9)                                                                                 \
    FIELD(ctx, color, slot10)                                                                                \
    FIELD(ctx, color, slot11)                                                                                \
    FIELD(ctx, color, slot12)                                                                                \
    FIELD(ctx, color, slot13)                                                                                \
    FIELD(ctx, color, slot14)                                                                                \
    FIELD(ctx, color, slot15)                                                                                \
    FIELD(ctx, color, slot16)                                                                                \
    FIELD(ctx, color, slot17)                                                                                \
    FIELD(ctx, color, slot18)                                                                                \
    FIELD(ctx, color, slot19)                                                                                \
    FIELD(ctx, color, slot20)                                                                                \
    FIELD(ctx, color, slot21)                                                                                \
    FIELD(ctx, color, slot22)                                                                                \
    FIELD(ctx, integer, word95)
#define KELO_MIA_MATERIAL_ADAPTER_RESULT(FIELD, ctx)                                                         \
    KELO_ADAPTER_RESULT_HEAD(FIELD, ctx)                                                                     \
    KELO_MIA_OUTPUT_COPY(FIELD, ctx)
KELO_PARAMETER_RUN_STRUCT(MiaMaterialXAdapterResult, KELO_MIA_MATERIAL_ADAPTER_RESULT);

static_assert(offsetof(MiaMaterialXAdapterParameters, material) == 12 &&
                  offsetof(MiaMaterialXAdapterParameters, disableCallbacks) == 16 &&
                  sizeof(MiaMaterialXAdapterParameters) == 20 &&
                  offsetof(MiaMaterialXAdapterResult, slot1) == 64 &&
                  offsetof(MiaMaterialXAdapterResult, word95) == 416 &&
                  sizeof(MiaMaterialXAdapterResult) == 420,
              "mia_material adapter: block of 5 words, result of 105");
