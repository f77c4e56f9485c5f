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
    FIELD(ctx, color, color, KELO_RGBA(0, 0, 0, 0), "the result colour, also PassType 0")                    \
    FIELD(ctx, color, pass34, KELO_RGBA(0, 0, 0, 0), "the value for PassType 34")                            \
    FIELD(ctx, color, pass1, KELO_RGBA(0, 0, 0, 0), "the value for PassType 1")                              \
    FIELD(ctx, color, pass2, KELO_RGBA(0, 0, 0, 0), "the value for PassType 2")                              \
    FIELD(ctx, color, pass3, KELO_RGBA(0, 0, 0, 0), "the value for PassType 3")                              \
    FIELD(ctx, color, pass4, KELO_RGBA(0, 0, 0, 0), "the value for PassType 4")                              \
    FIELD(ctx, color, pass5, KELO_RGBA(0, 0, 0, 0), "the value for PassType 5")                              \
    FIELD(ctx, color, pass6, KELO_RGBA(0, 0, 0, 0), "the value for PassType 6")                              \
    FIELD(ctx, color, pass7, KELO_RGBA(0, 0, 0, 0), "the value for PassType 7")                              \
    FIELD(ctx, color, pass8, KELO_RGBA(0, 0, 0, 0), "the value for PassType 8")                              \
    FIELD(ctx, color, pass9, KELO_RGBA(0, 0, 0, 0), "the value for PassType 9")                              \
    FIELD(ctx, color, pass10, KELO_RGBA(0, 0, 0, 0), "the value for PassType 10")                            \
    FIELD(ctx, color, pass11, KELO_RGBA(0, 0, 0, 0), "the value for PassType 11")                            \
    FIELD(ctx, color, pass12, KELO_RGBA(0, 0, 0, 0), "the value for PassType 12")                            \
    FIELD(ctx, scalar, pass13, 0, "the value for PassType 13")                                               \
    FIELD(ctx, color, pass14, KELO_RGBA(0, 0, 0, 0), "the value for PassType 14")                            \
    FIELD(ctx, scalar, pass15, 0, "the value for PassType 15")                                               \
    FIELD(ctx, color, pass16, KELO_RGBA(0, 0, 0, 0), "the value for PassType 16")                            \
    FIELD(ctx, color, pass17, KELO_RGBA(0, 0, 0, 0), "the value for PassType 17")                            \
    FIELD(ctx, color, pass18, KELO_RGBA(0, 0, 0, 0), "the value for PassType 18")                            \
    FIELD(ctx, color, pass19, KELO_RGBA(0, 0, 0, 0), "the value for PassType 19")                            \
    FIELD(ctx, color, pass20, KELO_RGBA(0, 0, 0, 0), "the value for PassType 20")                            \
    FIELD(ctx, color, pass21, KELO_RGBA(0, 0, 0, 0), "the value for PassType 21")                            \
    FIELD(ctx, color, pass22, KELO_RGBA(0, 0, 0, 0), "the value for PassType 22")                            \
    FIELD(ctx, color, pass25, KELO_RGBA(0, 0, 0, 0), "the value for PassType 25")                            \
    FIELD(ctx, color, pass31, KELO_RGBA(0, 0, 0, 0), "the value for PassType 31")                            \
    FIELD(ctx, color, pass26, KELO_RGBA(0, 0, 0, 0), "the value for PassType 26")                            \
    FIELD(ctx, color, pass28, KELO_RGBA(0, 0, 0, 0), "the value for PassType 28")                            \
    FIELD(ctx, color, pass29, KELO_RGBA(0, 0, 0, 0), "the value for PassType 29")                            \
    FIELD(ctx, scalar, pass27, 0, "the value for PassType 27")
// The order of the list is the layout. passInputs() in keloVornFrameBufferAdapter.cpp starts at
// pass1 and steps by one miColor for PassTypes 1 to 12, and does the same from pass16 for 16 to
// 22, so each of these two runs must stay contiguous, ascending and made of colours only. Input 5
// is found at 32 + 16 * 4 = 96, input 22 at 248 + 16 * 6 = 344. The remaining inputs are found by
// their own offsetof.
KELO_PARAMETER_RUN_STRUCT(AdapterPassInputs, KELO_ADAPTER_PASS_INPUTS);

// A colour takes 16 bytes and a scalar 4, with no padding: pass13 lies at 32 + 12 * 16 = 224 and
// pass14 only 4 bytes later. The tail runs 25, 31, 26, 28, 29, 27; sorting it by number would move
// inputs and fail here. The end, 440 + 4 = 444 bytes, is 111 words, which after the three head
// words gives block words 3 to 113.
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
    FIELD(ctx, color, color, KELO_RGBA(0, 0, 0, 0), "the result colour")                                     \
    FIELD(ctx, color, clear1, KELO_RGBA(0, 0, 0, 0), "cleared")                                              \
    FIELD(ctx, color, clear2, KELO_RGBA(0, 0, 0, 0), "cleared")                                              \
    FIELD(ctx, color, clear3, KELO_RGBA(0, 0, 0, 0), "cleared")

// Values the adapters pass through from their material into the result from
// word 16, in runs the three adapters share: the fast subsurface material has
// the first ten, the metallic paint 22, the car paint 28.
#define KELO_PASS_THROUGH_0_TO_9(FIELD, ctx)                                                                 \
    FIELD(ctx, color, passThrough0, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough1, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough2, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough3, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough4, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough5, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough6, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough7, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough8, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough9, KELO_RGBA(0, 0, 0, 0),                                                   \
          "a further output of the material, passed through into the result")
// Eleven colours and then one vector, so the run takes 11 * 16 + 12 = 188 bytes and whatever
// follows passThrough21 starts 12 bytes after it, not 16. The metallic paint and the car paint
// both expand this run: a value added or retyped here changes the blocks and results of both.
#define KELO_PASS_THROUGH_10_TO_21(FIELD, ctx)                                                               \
    FIELD(ctx, color, passThrough10, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough11, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough12, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough13, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough14, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough15, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough16, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough17, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough18, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough19, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough20, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, vector, passThrough21, KELO_XYZ(0, 0, 0),                                                     \
          "a further output of the material, passed through into the result")

// The further outputs of the renderer's car paint, passed through
// into the result from word 16.
#define KELO_CAR_PAINT_PASS_THROUGH(FIELD, ctx)                                                              \
    KELO_PASS_THROUGH_0_TO_9(FIELD, ctx)                                                                     \
    KELO_PASS_THROUGH_10_TO_21(FIELD, ctx)                                                                   \
    FIELD(ctx, color, passThrough22, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough23, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough24, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough25, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough26, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")                                \
    FIELD(ctx, color, passThrough27, KELO_RGBA(0, 0, 0, 0),                                                  \
          "a further output of the material, passed through into the result")
// The pass inputs are nested as the member "inputs", which lets the shared FrameBufferAdapter
// template reach them in the same way for each of its materials. The pass-through values are
// direct members instead, because copyPassThrough() reads them as paras->name. They come last, so
// the 456 bytes before them are laid out alike in the three blocks.
#define KELO_CAR_PAINT_ADAPTER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                          \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    GROUP(ctx, AdapterPassInputs, inputs, KELO_ADAPTER_PASS_INPUTS)                                          \
    KELO_CAR_PAINT_PASS_THROUGH(FIELD, ctx)
// The adapter reads inputs.color at the start of each call, before it looks at the ray type or at
// the passes, so the colour is evaluated even when nothing else is. The pass-through values are
// read only for a served ray type with pass output active and an adapterOutputs() answer of 0.
KELO_PARAMETER_STRUCT(MiCarPaintPhenXAdapterParameters, KELO_CAR_PAINT_ADAPTER_PARAMETERS);
// Expands the same pass-through list as the parameter block, so each value has a field of the same
// name and type on both sides. The copy macro relies on this, as it assigns result->name from
// paras->name. A value added to the shared list therefore appears in the block, the result and the
// copy together.
#define KELO_CAR_PAINT_ADAPTER_RESULT(FIELD, ctx)                                                            \
    KELO_ADAPTER_RESULT_HEAD(FIELD, ctx)                                                                     \
    KELO_CAR_PAINT_PASS_THROUGH(FIELD, ctx)
// Only the colour is written on each call. The three cleared colours and the values from word 16
// are written together when adapterOutputs() gives 0, and are otherwise left as the caller passed
// them.
KELO_PARAMETER_RUN_STRUCT(MiCarPaintPhenXAdapterResult, KELO_CAR_PAINT_ADAPTER_RESULT);
// In the block, passThrough0 follows the head and the inputs at 12 + 444 = 456; ten colours and
// eleven more put passThrough21 at 456 + 21 * 16 = 792. The vector ends at 804, and six further
// colours end at 900 bytes, or 225 words. The result starts its values after four colours, at 64,
// so each one lies 392 bytes lower than in the block: 792 becomes 400, and the end 900 becomes
// 508.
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
// The same sequence as the car paint's block without its last six colours, so the two agree field
// by field up to byte 804. Both get that part from the shared runs, and a change to one of the
// runs has to be matched in the asserts of both.
#define KELO_METALLIC_PAINT_ADAPTER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                     \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    GROUP(ctx, AdapterPassInputs, inputs, KELO_ADAPTER_PASS_INPUTS)                                          \
    KELO_METALLIC_PAINT_PASS_THROUGH(FIELD, ctx)
// A pass input of this block is evaluated only if its PassType has records and the write operation
// is not 0, so an expensive shader connected to an unused pass costs nothing. PassType 0 is the
// exception: it reuses the colour already read for the result.
KELO_PARAMETER_STRUCT(MiMetallicPaintXAdapterParameters, KELO_METALLIC_PAINT_ADAPTER_PARAMETERS);
// The list ends on the vector passThrough21, so the result is not a whole number of colours: it is
// 25 colours and 12 bytes.
#define KELO_METALLIC_PAINT_ADAPTER_RESULT(FIELD, ctx)                                                       \
    KELO_ADAPTER_RESULT_HEAD(FIELD, ctx)                                                                     \
    KELO_METALLIC_PAINT_PASS_THROUGH(FIELD, ctx)
// When the values are copied, each of the 22 goes through kelo::readParameter on its own, and a
// connected value is thus evaluated even if the caller makes no use of that field.
KELO_PARAMETER_RUN_STRUCT(MiMetallicPaintXAdapterResult, KELO_METALLIC_PAINT_ADAPTER_RESULT);
// The block's 22 values take 21 * 16 + 12 = 348 bytes: 456 + 348 = 804, or 201 words. The result
// holds the same 348 bytes after its 64-byte head: 412, or 103 words. Checking both the first and
// the last value catches a change of type or number anywhere between them.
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
// Takes the first run only, so this material has colours and no vector among its values. Its
// pass-through list still has a name of its own, which KELO_ADAPTER_HELPER is given to expand the
// copy for this adapter.
#define KELO_FAST_SSS_ADAPTER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                           \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    GROUP(ctx, AdapterPassInputs, inputs, KELO_ADAPTER_PASS_INPUTS)                                          \
    KELO_FAST_SSS_PASS_THROUGH(FIELD, ctx)
// KELO_ADAPTER_HELPER builds the type names by pasting "Parameters" and "Result" onto one stem,
// here MisssFastShaderXAdapter. The block and its result must keep that common stem, or the helper
// and the adapter class do not compile.
KELO_PARAMETER_STRUCT(MisssFastShaderXAdapterParameters, KELO_FAST_SSS_ADAPTER_PARAMETERS);
// The shared head is required and not just a convention: clearAfterColour() is a template that
// assigns clear1, clear2 and clear3 by name in whichever result it is given, and the adapter
// assigns color.
#define KELO_FAST_SSS_ADAPTER_RESULT(FIELD, ctx)                                                             \
    KELO_ADAPTER_RESULT_HEAD(FIELD, ctx)                                                                     \
    KELO_FAST_SSS_PASS_THROUGH(FIELD, ctx)
// The smallest of the three results that take pass-through values: 4 head colours and 10 values,
// 14 colours in all. Code that handles the results in general cannot count on fields beyond
// passThrough9.
KELO_PARAMETER_RUN_STRUCT(MisssFastShaderXAdapterResult, KELO_FAST_SSS_ADAPTER_RESULT);
// Ten colours are 160 bytes, so the block ends at 456 + 160 = 616 bytes, or 154 words, and the
// result at 64 + 160 = 224 bytes, or 56 words. There is no passThrough21 to check here; the sizes
// guard the end of the run instead.
static_assert(offsetof(MisssFastShaderXAdapterParameters, inputs) == 12 &&
                  offsetof(MisssFastShaderXAdapterParameters, passThrough0) == 456 &&
                  offsetof(MisssFastShaderXAdapterResult, passThrough0) == 64 &&
                  sizeof(MisssFastShaderXAdapterParameters) == 616 &&
                  sizeof(MisssFastShaderXAdapterResult) == 224,
              "fast subsurface scattering: 10 values: block of 154 words, result of 56");

// ---- The "mia_material" adapter.
#define KELO_MIA_MATERIAL_ADAPTER_PARAMETERS(FIELD, GROUP, ARRAY, ctx)                                       \
    KELO_MATERIAL_HEAD(FIELD, ctx)                                                                           \
    FIELD(ctx, shader, material, 0, "the renderer material run; 0: nothing is run")                          \
    FIELD(ctx, boolean, disableCallbacks, false, "no light-sample callbacks: passes from the output record")
// There is no group of pass inputs, as this adapter takes its pass values from the material's
// output record. With material 0 it returns black and reports success. Callbacks are installed
// when disableCallbacks is false and the call has frame-buffer records. The flag also selects the
// list in slotPasses(): 13 passes when it is set, among them diffuse and specular, and 9 when it
// is not.
KELO_PARAMETER_STRUCT(MiaMaterialXAdapterParameters, KELO_MIA_MATERIAL_ADAPTER_PARAMETERS);

// Output-record slots 1 to 22 and word 95 (record words 7-95), copied into
// the result from word 16.
#define KELO_MIA_OUTPUT_COPY(FIELD, ctx)                                                                     \
    FIELD(ctx, color, slot1, KELO_RGBA(0, 0, 0, 0), "output-record slot 1, copied into the result")          \
    FIELD(ctx, color, slot2, KELO_RGBA(0, 0, 0, 0), "output-record slot 2, copied into the result")          \
    FIELD(ctx, color, slot3, KELO_RGBA(0, 0, 0, 0), "output-record slot 3, copied into the result")          \
    FIELD(ctx, color, slot4, KELO_RGBA(0, 0, 0, 0), "output-record slot 4, copied into the result")          \
    FIELD(ctx, color, slot5, KELO_RGBA(0, 0, 0, 0), "output-record slot 5, copied into the result")          \
    FIELD(ctx, color, slot6, KELO_RGBA(0, 0, 0, 0), "output-record slot 6, copied into the result")          \
    FIELD(ctx, color, slot7, KELO_RGBA(0, 0, 0, 0), "output-record slot 7, copied into the result")          \
    FIELD(ctx, color, slot8, KELO_RGBA(0, 0, 0, 0), "output-record slot 8, copied into the result")          \
    FIELD(ctx, color, slot9, KELO_RGBA(0, 0, 0, 0), "output-record slot 9, copied into the result")          \
    FIELD(ctx, color, slot10, KELO_RGBA(0, 0, 0, 0), "output-record slot 10, copied into the result")        \
    FIELD(ctx, color, slot11, KELO_RGBA(0, 0, 0, 0), "output-record slot 11, copied into the result")        \
    FIELD(ctx, color, slot12, KELO_RGBA(0, 0, 0, 0), "output-record slot 12, copied into the result")        \
    FIELD(ctx, color, slot13, KELO_RGBA(0, 0, 0, 0), "output-record slot 13, copied into the result")        \
    FIELD(ctx, color, slot14, KELO_RGBA(0, 0, 0, 0), "output-record slot 14, copied into the result")        \
    FIELD(ctx, color, slot15, KELO_RGBA(0, 0, 0, 0), "output-record slot 15, copied into the result")        \
    FIELD(ctx, color, slot16, KELO_RGBA(0, 0, 0, 0), "output-record slot 16, copied into the result")        \
    FIELD(ctx, color, slot17, KELO_RGBA(0, 0, 0, 0), "output-record slot 17, copied into the result")        \
    FIELD(ctx, color, slot18, KELO_RGBA(0, 0, 0, 0), "output-record slot 18, copied into the result")        \
    FIELD(ctx, color, slot19, KELO_RGBA(0, 0, 0, 0), "output-record slot 19, copied into the result")        \
    FIELD(ctx, color, slot20, KELO_RGBA(0, 0, 0, 0), "output-record slot 20, copied into the result")        \
    FIELD(ctx, color, slot21, KELO_RGBA(0, 0, 0, 0), "output-record slot 21, copied into the result")        \
    FIELD(ctx, color, slot22, KELO_RGBA(0, 0, 0, 0), "output-record slot 22, copied into the result")        \
    FIELD(ctx, integer, word95, 0, "output-record word 95, copied")
// The fields from slot1 to word95 are filled by one memcpy that starts at slots[1] of the output
// record, so they must keep the record's order and types without gaps: 22 * 16 + 4 = 356 bytes.
// Slot 0 has no field here; the result colour comes from the material call itself.
#define KELO_MIA_MATERIAL_ADAPTER_RESULT(FIELD, ctx)                                                         \
    KELO_ADAPTER_RESULT_HEAD(FIELD, ctx)                                                                     \
    KELO_MIA_OUTPUT_COPY(FIELD, ctx)
// The material is called with this result directly and writes to it first. After that, if
// adapterOutputs() gives 0, the record's slots are copied over the words from 16 and words 4 to 15
// are cleared. Without a filled output record the copy is skipped and the words from 16 stay as
// the call left them. Shadow rays return before either step.
KELO_PARAMETER_RUN_STRUCT(MiaMaterialXAdapterResult, KELO_MIA_MATERIAL_ADAPTER_RESULT);

// The block is the 12-byte head, a tag and a boolean of 4 bytes each: 20 bytes, or 5 words. In the
// result, slot k lies at 64 + 16 * (k - 1), so slot 16 is at 304 and word95 follows slot 22 at 64
// + 352 = 416. The end at 420 is exactly where the 356 copied bytes stop; a shorter struct would
// let the memcpy run past it.
static_assert(offsetof(MiaMaterialXAdapterParameters, material) == 12 &&
                  offsetof(MiaMaterialXAdapterParameters, disableCallbacks) == 16 &&
                  sizeof(MiaMaterialXAdapterParameters) == 20 &&
                  offsetof(MiaMaterialXAdapterResult, slot1) == 64 &&
                  offsetof(MiaMaterialXAdapterResult, word95) == 416 &&
                  sizeof(MiaMaterialXAdapterResult) == 420,
              "mia_material adapter: block of 5 words, result of 105");
