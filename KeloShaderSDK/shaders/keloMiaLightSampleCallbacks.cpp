/*
 * Turns the running totals a material reports while sampling one light into writes to the
 * per-light passes. The calls must come as begin, samples, end: begin resets the count and the
 * previous totals, a sample writes its change since the one before, and end closes the light with
 * the sample count. What has to last between the calls sits in the context, so two lights must not
 * be interleaved on one context. Second-kind samples are also summed per light, and their average
 * is added to secondKindAverage, which is not reset here and so runs on across lights.
 */
#include "shaders/keloMiaLightSampleCallbacks.h"
#include "services/keloMessages.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloColorMath.h"
#include "foundation/keloRenderModes.h"
#include "kelo/keloFrameBufferWriters.h"
#include "kelo/keloLightLoop.h"
#include "kelo/keloVornState.h"
#include "shaders/keloVornFrameBufferAdapter.h"

#include <cmath>

namespace {

constexpr miColor black{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miScalar undividedBelow = 1e-5f;

// The write settings go by address out of the context, so one set holds for the whole material
// call. The shadow flag is false for the clearing writes of begin and true for the sample writes.
void writeColour(MiaCallbackData& data, const miColor& value, miInteger passType, bool shadow) {
    const miColor* noReference = nullptr;
    writeColorToFrameBuffers(data.state, &value, data.records, data.table, &passType, &data.writeOperation,
                             &data.writeFlags, &data.writeFactor, &shadow, &noReference);
}

void writeScalar(MiaCallbackData& data, miScalar value, miInteger passType) {
    const miColor* noReference = nullptr;
    const bool shadow = true;
    writeScalarToFrameBuffers(data.state, &value, data.records, data.table, &passType, &data.writeOperation,
                              &data.writeFlags, &data.writeFactor, &shadow, &noReference);
}

void writeLit(MiaCallbackData& data, const miColor& value, std::initializer_list<miInteger> passTypes) {
    for (const miInteger passType : passTypes) {
        writeColour(data, value, passType, true);
    }
}

// One channel of a delta: the change since the last report, divided by the
// light's channel unless that is (near) 0, times the weight.
miScalar channelDelta(miScalar now, miScalar previous, miScalar light, miScalar weight) {
    // Totals of 0.25 then 0.75 under a light channel of 0.5 and a weight of 1 give 0.5 / 0.5 = 1.
    // A light channel of 0 leaves the change at 0.5 instead of dividing by zero.
    const miScalar change = now - previous;
    return (std::fabs(light) > undividedBelow ? change / light : change) * weight;
}

// The delta of a cumulative value; the value becomes the previous one.
miColor delta(const miColor& now, miColor& previous, const miColor& light, const miScalar* weight) {
    // Alpha is fixed at 1 and takes no part in the difference.
    const miColor d{channelDelta(now.r, previous.r, light.r, weight[0]),
                    channelDelta(now.g, previous.g, light.g, weight[1]),
                    channelDelta(now.b, previous.b, light.b, weight[2]), 1.0f};
    // Has to follow the subtraction, and must happen once per sample: a second call with the same
    // total would yield a delta of 0.
    previous = now;
    return d;
}

// First-kind sample: a and b stay black when the light does not emit that part, so the shadow and
// beauty writes below carry just the emitted parts. The parameter c is the cosine after the
// light's flip.
void writeLitSample(MiaCallbackData& data, const MiaLightSample& sample, const LightData& light, miScalar c) {
    miColor a{0.0f, 0.0f, 0.0f, 1.0f};
    miColor b{0.0f, 0.0f, 0.0f, 1.0f};
    if (light.emitDiffuse != 0) {
        // A light from behind adds no irradiance, but the diffuse delta below is still taken,
        // which keeps previousDiffuse in step with the material's total.
        if (c > 0.0f) {
            writeLit(data, {c, c, c, 1.0f},
                     {PASS_DIRECT_IRRADIANCE, PASS_DIRECT_IRRADIANCE_NO_SHADOW, PASS_IRRADIANCE_SHADOW});
            writeScalar(data, c, PASS_IRRADIANCE_SHADOW_LUMINANCE);
        }
        a = delta(sample.diffuse, data.previousDiffuse, sample.lightColor, sample.diffuseWeight);
        writeLit(data, a, {PASS_DIFFUSE, PASS_DIFFUSE_NO_SHADOW});
    }
    if (light.emitSpecular != 0) {
        b = delta(sample.specular, data.previousSpecular, sample.lightColor, sample.specularWeight);
        writeLit(data, b, {PASS_SPECULAR, PASS_SPECULAR_NO_SHADOW});
    }
    // Alpha is set to 1, not summed, since a and b each carry 1 already.
    const miColor s{a.r + b.r, a.g + b.g, a.b + b.b, 1.0f};
    writeLit(data, s, {PASS_SHADOW});
    writeScalar(data, kelo::luminance(s), PASS_SHADOW_LUMINANCE);
    writeLit(data, s, {PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW});
}

// Handles samples whose kind is not 0. Reads records[0], so the caller must have ruled out null
// records.
void writeSecondKindSample(MiaCallbackData& data, const MiaLightSample& sample) {
    data.secondKindSeen = true;
    const miColor c = delta(sample.second, data.previousSecond, sample.lightColor, sample.secondWeight);
    const miColor& light = data.records[0].passLightColor;
    // The delta had the light colour divided out; multiplying by record 0's light colour puts
    // light back into the sum. Alpha adds up the light's alpha alone, so it too averages over the
    // samples in miaLightSampleEnd.
    data.secondKindSum = {data.secondKindSum.r + c.r * light.r, data.secondKindSum.g + c.g * light.g,
                          data.secondKindSum.b + c.b * light.b, data.secondKindSum.a + light.a};
    writeLit(data, c, {PASS_TRANSLUCENCE, PASS_TRANSLUCENCE_NO_SHADOW, PASS_SHADOW});
    writeScalar(data, kelo::luminance(c), PASS_SHADOW_LUMINANCE);
    writeLit(data, c, {PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW});
}

// A light sample is skipped in a child that went back to level 0 from a
// deeper adapter call.
bool levelDroppedBack(const MiaCallbackData& data) {
    // An adapter call at refraction level 2 skips samples once the state is at 0, but not at 1. A
    // call made at level 0 never skips by that level.
    return (data.state->refractionLevel == 0 && data.refractionLevel > 0) ||
           (data.state->reflectionLevel == 0 && data.reflectionLevel > 0);
}

// The renderer's light-sample count of the state's child record, if it has one.
miUint rendererSampleCount(const miState* state) {
    // The 0 for a missing child makes miaLightSampleEnd keep its own count.
    return state->child != nullptr ? state->child->lightSampleCount : 0u;
}

} // namespace

namespace kelo {

void miaLightSampleBegin(void* context) {
    if (context == nullptr) {
        kelo::reportError("Invalid mia_material callback data at beginning of light sample");
        return;
    }
    MiaCallbackData& data = *static_cast<MiaCallbackData*>(context);
    // The same test stands in all three callbacks, so in this mode neither the begin nor the end
    // of the light loop runs.
    if (renderMode(data.state) == 2) {
        return;
    }
    const miColor cleared{0.0f, 0.0f, 0.0f, 1.0f};
    // Holds each pass the sample functions write; a pass added there belongs here too, or it gets
    // no clearing write at the start of a light.
    for (const miInteger passType :
         {PASS_DIRECT_IRRADIANCE, PASS_DIRECT_IRRADIANCE_NO_SHADOW, PASS_IRRADIANCE_SHADOW,
          PASS_IRRADIANCE_SHADOW_LUMINANCE, PASS_DIFFUSE, PASS_DIFFUSE_NO_SHADOW, PASS_SPECULAR,
          PASS_SPECULAR_NO_SHADOW, PASS_TRANSLUCENCE, PASS_TRANSLUCENCE_NO_SHADOW, PASS_SHADOW,
          PASS_SHADOW_LUMINANCE, PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW}) {
        writeColour(data, cleared, passType, false);
    }
    data.sampleCount = 0;
    // The totals are taken to start from 0 for each light, so the first sample's delta is its
    // whole value. secondKindSeen stays set, but a later light without second-kind samples has a
    // black sum and adds nothing to the average.
    data.previousSecond = data.previousDiffuse = data.previousSpecular = data.secondKindSum = black;
    sampleLightBegin(data.recordCount, data.records);
}

void miaLightSample(const void* reported, void* context) {
    if (reported == nullptr || context == nullptr) {
        kelo::reportError("Invalid mia_material callback data during light sample");
        return;
    }
    MiaCallbackData& data = *static_cast<MiaCallbackData*>(context);
    // Comes before the mode test, so missing frame buffer data is reported in render mode 2 as
    // well.
    if (data.table == nullptr || data.records == nullptr) {
        kelo::reportError("Invalid framebuffer data during light sample");
        return;
    }
    // A sample skipped here is not counted and leaves the previous totals alone, so its change
    // goes into the next sample that is written.
    if (renderMode(data.state) == 2 || levelDroppedBack(data)) {
        return;
    }
    VornBaseState* base = fetchVornBaseState(data.state);
    if (base == nullptr) {
        return;
    }
    const MiaLightSample& sample = *static_cast<const MiaLightSample*>(reported);
    // Runs before the light data and record 0's light colour are read below, so those reads see
    // whatever this call has set.
    handleNonKeloLights(data.recordCount, data.records, &sample.lightColor, sample.light, data.state);
    const LightData& light = base->lightData;
    const miScalar c = light.flipped != 0 ? -sample.cosine : sample.cosine;
    // Counts a sample even when the light's emit flags suppress its writes, so the divisor in
    // miaLightSampleEnd covers it.
    ++data.sampleCount;
    if (sample.kind == 0) {
        writeLitSample(data, sample, light, c);
    } else if (light.emitDiffuse != 0) {
        writeSecondKindSample(data, sample);
    }
}

void miaLightSampleEnd(void* context) {
    if (context == nullptr) {
        kelo::reportError("Invalid mia_material callback data at end of light sample");
        return;
    }
    MiaCallbackData& data = *static_cast<MiaCallbackData*>(context);
    if (renderMode(data.state) == 2) {
        return;
    }
    miUint k = data.sampleCount;
    const miUint m = rendererSampleCount(data.state);
    // Raises the count to one more than the child's when it does not exceed it: 4 samples against
    // 8 give 9, while 12 against 8 stay 12. A light without samples keeps 0.
    if (k != 0 && m != 0 && k <= m) {
        k = m + 1;
    }
    // The test of k guards the division. A red sum of 6 over k = 3 adds 2 to the average.
    if (data.secondKindSeen && k != 0) {
        data.secondKindAverage =
            data.secondKindAverage + (1.0f / static_cast<miScalar>(k)) * data.secondKindSum;
    }
    // Called for a count of 0 too, so a light begun is also ended when none of its samples got
    // through.
    sampleLightEnd(data.state, data.recordCount, data.records, static_cast<int>(k), &data.writeOperation,
                   &data.writeFlags, &data.writeFactor);
}

} // namespace kelo
