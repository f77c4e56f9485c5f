// The ramp shader's frame-buffer records. A ramp colour is not linear in the
// light, so each per-light pass is recomputed per record with that record's
// own view of the light (its passLightColor and shadowTransmission); the
// light-loop protocol averages the sums and writes them, and the brightness
// inputs and the shadow colour are applied to the averages afterwards.
//
// The highlight's share of the beauty passes (0, 34, 12, 13) must be added
// after that conversion, so it is collected in level L + 1 of each record (L
// the current trace depth): `passedValue` for the current light, `value` for
// the sample. The shadow passes (12, 13) sum the shadowed light in
// lightSampleSum like the beauty and keep their unshadowed light in the
// `opacity` of level L + 1, so that they can be finished as the unshadowed
// beauty minus the shadowed one. Level L + 1 holds nothing of its own until a
// child ray prepares it (its flags are what an earlier ray left), so the ramp
// shader clears and opens it per sample, and traces its rays only after
// writing the scratch out.
//
// Records the current light does not reach (FB_LIGHT_CONTRIBUTES clear) and
// records whose level L is closed are skipped.
#pragma once

#include "kelo/keloFrameBufferTypes.h"
#include "shaders/keloRampLighting.h"
#include "vorn/mi_state.h"

namespace kelo {

// The records of one sample, as getFrameBufferInfo gave them.
struct RampRecords {
    miState* state = nullptr;
    FrameBufferRecord* records = nullptr;
    const PassTypeTable* table = nullptr;
    miUint count = 0;
};

// The material's write triple.
struct RampWriteTriple {
    miInteger operation = 0;
    miInteger flags = 0;
    miScalar factor = 1.0f;
};

// One light sample: its unshadowed colour, where it reaches the surface, and
// the weights of the diffuse passes (the whole weight) and of the
// translucence passes (the translucence share).
struct RampRecordLight {
    miColor unshadowed{};
    RampLightGeometry geometry;
    miScalar translucenceWeight = 0.0f;
    bool intoBeauty = true;    // the compositing mode puts the lit colour into the image
    bool tracesShadows = true; // false: the light was told to trace no shadows
};

// The shadow fraction a record sees: none without shadows, from the shadowed
// light for a shadow pass, else 1 - the mean of its transmission.
miScalar rampRecordShadowFraction(const FrameBufferRecord& record, const miColor& unshadowed);

// Per light sample, when the compositing mode puts the lit colour into the
// image: the light's colour into lightSampleSum of the records of types 5, 6,
// 25, 31, 0, 34, 12 and 13, in that order.
void rampLightPassRecords(const RampRecords& records, const RampRecordLight& light,
                          const RampColorModel& model);

// Per light sample with a highlight v (already times the highlight colour),
// when the compositing mode puts the highlight into the image: types 7 and 8
// into lightSampleSum, and the beauty and shadow types into the current
// light's scratch.
void rampHighlightPassValues(const RampRecords& records, const miColor& v, const miColor& unshadowed,
                             bool intoBeauty);

// The scratch: cleared and opened once per sample before the lights, the current light's
// part cleared at the start of each light and side, and folded into the
// sample's with weight q = 1 / samples after it, together with the side's
// unshadowed light for the shadow types.
void rampClearScratch(const RampRecords& records);
void rampClearLightScratch(const RampRecords& records);
void rampAverageLightScratch(const RampRecords& records, miScalar q, const miColor& sideUnshadowed);

// After the lights: the shadow luminance in the alpha of the shadowed sums
// (types 5, 0, 12, 13) as a share of the lights' luminance sum.
void rampDivideShadowAmounts(const RampRecords& records, miScalar luminanceSum);

// The averages as colours: brightness inputs through the colour ramp, the
// shadow colour on the shadowed types, the beauty types through the surface's
// opacity (as the composed colour takes its diffuse part), the shadow types
// as unshadowed minus shadowed beauty, the translucence types of brightness
// inputs as the ramp at the brightness that came through. Until `diffuseColorSet`, the first open
// record also gives the diffuse colour D. rampWritePassLists then writes the
// highlight share.
struct RampFinish {
    const RampColorModel* model = nullptr;
    RampShadowColoring shadow;
    miScalar facing = 0.0f;
    miColor transparency{};
    RampWriteTriple write;
    bool lightsInBeauty = true; // false: no record holds light to finish
};
void rampFinishPassRecords(const RampRecords& records, const RampFinish& finish, miColor& diffuseColor,
                           bool& diffuseColorSet);
void rampWritePassLists(const RampRecords& records, const RampWriteTriple& write);

} // namespace kelo
