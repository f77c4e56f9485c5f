/*
 * Keeps the per-pass records in step with a light loop: what light reaches each record, and how
 * much of it a shadow takes away. A loop is opened by sampleLightBegin and closed by
 * sampleLightEnd; in between, a light marks its records and then either reports itself unshadowed,
 * traces one shadow ray, or accumulates several between a begin and an end call. While a ray is
 * traced, occluders scale the same records through applyShadowTransparencyToFrameBuffers. The
 * record's shadowTransmission therefore changes meaning: raw transmission during the trace, but
 * shadowed light in a shadow pass once the light colours are set.
 */
#include "kelo/keloLightLoop.h"

#include "foundation/keloColorMath.h"
#include "frameBuffers/keloLightSampleAverages.h"
#include "frameBuffers/keloPassMask.h"
#include "kelo/keloFrameBufferWriters.h"
#include "kelo/keloVornState.h"
#include "lights/keloForeignLightSetUp.h"

#include <optional>

using kelo::operator+;
using kelo::operator-;
using kelo::operator*;

namespace {

// Alpha is 0 here, unlike in opaqueBlack, so sums that start from this value start at zero in all
// four channels.
constexpr miColor noColour{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor opaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr miColor unoccluded{1.0f, 1.0f, 1.0f, 1.0f};
// A shadowed pass whose transmission falls below this in r, g and b is blocked.
constexpr miScalar transmissionThreshold = 1e-5f;

bool has(const FrameBufferRecord& record, miUint flag) {
    return (record.flags & flag) != 0;
}

// The count of records there are to work on.
miUint recordCount(miUint count, const FrameBufferRecord* records) {
    return records != nullptr ? count : 0;
}

miColor colourOr(const miColor* colour, const miColor& fallback) {
    return colour != nullptr ? *colour : fallback;
}

miColor rgbWithAlpha(const miColor& c, miScalar alpha) {
    return {c.r, c.g, c.b, alpha};
}

// The light that passes a shadow of transmission S: S L + (1 - S) C, alpha 1.
miColor shadowedLight(const miColor& S, const miColor& L, const miColor& C) {
    // For one channel with S = 0.25, L = 0.8 and C = 0.2 this gives 0.2 + 0.15 = 0.35.
    return {S.r * L.r + (1.0f - S.r) * C.r, S.g * L.g + (1.0f - S.g) * C.g, S.b * L.b + (1.0f - S.b) * C.b,
            1.0f};
}

// The part of the light that the shadow removes, alpha 1.
miColor removedLight(const miColor& S, const miColor& L, const miColor& C) {
    // With the numbers above 0.8 - 0.35 = 0.45 is removed, so shadowed and removed light add up to
    // L again in r, g and b.
    return rgbWithAlpha(L - shadowedLight(S, L, C), 1.0f);
}

bool transmits(const miColor& transmission) {
    return transmission.r >= transmissionThreshold || transmission.g >= transmissionThreshold ||
           transmission.b >= transmissionThreshold;
}

// A record needs both flags; one that contributes without including shadows keeps the full light.
bool takesShadows(const FrameBufferRecord& record) {
    return has(record, FB_INCLUDE_SHADOWS) && has(record, FB_LIGHT_CONTRIBUTES);
}

// Traces the shadow ray from a fully transmitting start; the occluders' shadow
// shaders scale `shadow` and the records' transmissions. A ray the renderer
// reports fully blocked may have met an occluder without a shadow shader,
// which scaled nothing: the shadowed passes then see no transmission at all.
bool traceShadowRay(miUint count, FrameBufferRecord* records, miColor& shadow, miState* state) {
    shadow = unoccluded;
    // Occluders multiply into these values, so what an earlier ray or light left there must be
    // replaced by white before the trace.
    for (miUint k = 0; k < count; ++k) {
        if (has(records[k], FB_LIGHT_CONTRIBUTES)) {
            records[k].shadowTransmission = unoccluded;
        }
    }
    // A null state traces nothing and counts as blocked.
    const bool hit = state != nullptr && mi_trace_shadow(&shadow, state) != miFALSE;
    // The `!hit` in the condition makes this loop run for a blocked ray alone; after a hit the
    // scaled transmissions stand.
    for (miUint k = 0; k < count && !hit; ++k) {
        if (takesShadows(records[k])) {
            records[k].shadowTransmission = noColour;
        }
    }
    return hit;
}

// The light colour of each record from its own transmission S.
void setPerRecordLightColours(miUint count, FrameBufferRecord* records, const miColor& L, const miColor& C) {
    for (miUint k = 0; k < count; ++k) {
        FrameBufferRecord& record = records[k];
        if (!has(record, FB_LIGHT_CONTRIBUTES)) {
            record.passLightColor = opaqueBlack;
            record.shadowTransmission = noColour;
        } else if (!has(record, FB_INCLUDE_SHADOWS)) {
            record.passLightColor = rgbWithAlpha(L, 1.0f);
            record.shadowTransmission = noColour;
        } else if (!has(record, FB_SHADOW_PASS)) {
            record.passLightColor = shadowedLight(record.shadowTransmission, L, C);
        } else {
            // S is copied first because both results need the raw transmission, and the second
            // assignment overwrites it with the shadowed light.
            const miColor S = record.shadowTransmission;
            record.passLightColor = removedLight(S, L, C);
            record.shadowTransmission = shadowedLight(S, L, C);
        }
    }
}

// The light colour of each record from the overall shadowed light X.
void setOverallLightColours(miUint count, FrameBufferRecord* records, const miColor& L, const miColor& X) {
    // Unlike the per-record variant, this ignores each record's own transmission: one X serves
    // them all. The transmission is rewritten for shadow passes alone and otherwise stays as the
    // trace left it.
    for (miUint k = 0; k < count; ++k) {
        FrameBufferRecord& record = records[k];
        if (!has(record, FB_LIGHT_CONTRIBUTES)) {
            record.passLightColor = opaqueBlack;
        } else if (!has(record, FB_INCLUDE_SHADOWS)) {
            record.passLightColor = rgbWithAlpha(L, 1.0f);
        } else if (!has(record, FB_SHADOW_PASS)) {
            record.passLightColor = rgbWithAlpha(X, 1.0f);
        } else {
            // The shadow pass gets what the shadow took, L - X, and keeps X so that a later
            // occluder can still scale it.
            record.passLightColor = rgbWithAlpha(L - X, 1.0f);
            record.shadowTransmission = rgbWithAlpha(X, 1.0f);
        }
    }
}

// With `lightColours` false the record still holds raw transmission, so scaling that is enough.
// With it true the light colours are already set and have to be scaled themselves.
void scaleByOccluder(FrameBufferRecord& record, const miColor& T, bool lightColours) {
    if (!lightColours) {
        record.shadowTransmission = record.shadowTransmission * T;
    } else if (!has(record, FB_SHADOW_PASS)) {
        record.passLightColor = record.passLightColor * T;
    } else {
        const miColor S = record.shadowTransmission;
        // What the occluder takes from the shadowed light moves to the removed light, so their sum
        // holds. With S = 0.4, removed light 0.6 and T = 0.5, the removed light becomes 0.8 and S
        // becomes 0.2.
        record.passLightColor = record.passLightColor + (S - S * T);
        record.shadowTransmission = S * T;
    }
}

} // namespace

void sampleLightBegin(miUint count, FrameBufferRecord* records) {
    count = recordCount(count, records);
    if (count == 0) {
        return;
    }
    // The loop's state sits in the flags of record 0 on behalf of all records; FB_LIGHT_NOT_SET_UP
    // is what afterSample() tests there.
    records[0].flags |= FB_IN_LIGHT_LOOP | FB_LIGHT_NOT_SET_UP;
    for (miUint k = 0; k < count; ++k) {
        records[k].lightSampleSum = noColour;
    }
}

void handleNonKeloLights(miUint count, FrameBufferRecord* records, const miColor* lightColor,
                         miTag lightInstance, miState* state) {
    // The set-up object lives for this one call, so nothing it looks up is carried over to the
    // next sample.
    kelo::ForeignLightSetUp(state, lightInstance)
        .afterSample(recordCount(count, records), records, colourOr(lightColor, noColour));
}

void sampleLightEnd(miState* state, miUint count, FrameBufferRecord* records, int sampleCount,
                    const int* writeOperation, const int* writeFlags, const float* writeFactor) {
    count = recordCount(count, records);
    if (count == 0) {
        return;
    }
    // The loop flag is cleared before the sample count is tested, so a light that gave no samples
    // still closes its loop. The early return also keeps the division below away from zero.
    records[0].flags &= ~FB_IN_LIGHT_LOOP;
    if (sampleCount <= 0) {
        return;
    }
    kelo::writeLightSampleAverages(state, count, records, 1.0f / static_cast<miScalar>(sampleCount),
                                   writeOperation, writeFlags, writeFactor);
}

void setupLightContributions(miUint count, FrameBufferRecord* records, miState* state) {
    count = recordCount(count, records);
    if (count == 0) {
        return;
    }
    // A null state is passed on with instance tag 0.
    kelo::markLightContributions(count, records,
                                 kelo::lightInstanceMask(state, state != nullptr ? state->lightInstance : 0));
}

void setLightIrradiance(miUint count, FrameBufferRecord* records, const miColor* lightColor) {
    count = recordCount(count, records);
    const miColor colour = colourOr(lightColor, noColour);
    for (miUint k = 0; k < count; ++k) {
        FrameBufferRecord& record = records[k];
        const bool contributes = has(record, FB_LIGHT_CONTRIBUTES);
        const bool shadowPass = has(record, FB_SHADOW_PASS);
        // A shadow pass holds removed light, and an unshadowed light has none removed: hence black
        // here.
        record.passLightColor = contributes && !shadowPass ? rgbWithAlpha(colour, 1.0f) : opaqueBlack;
        // A shadow pass keeps the shadowed light, here the whole light.
        record.shadowTransmission = contributes && shadowPass ? rgbWithAlpha(colour, 1.0f) : unoccluded;
    }
}

bool traceShadow(miUint count, FrameBufferRecord* records, miColor* shadow, const miColor* lightColor,
                 const miColor* shadowColor, bool overall, miState* state) {
    count = recordCount(count, records);
    // Stands in when the caller wants no transmission back, since the trace needs a place to
    // write.
    miColor ownShadow{};
    miColor& S = shadow != nullptr ? *shadow : ownShadow;
    // The ray is traced even without records: the light's own result depends on it.
    const bool hit = traceShadowRay(count, records, S, state);
    const miColor L = colourOr(lightColor, noColour);
    const miColor C = colourOr(shadowColor, noColour);
    if (overall) {
        // A blocked ray may leave S white, which would mix to the full light, so C is taken
        // directly. The per-record branch needs no such case: traceShadowRay has already zeroed
        // the transmission of the shadowed records.
        setOverallLightColours(count, records, L, hit ? shadowedLight(S, L, C) : C);
    } else {
        setPerRecordLightColours(count, records, L, C);
    }
    return hit;
}

void traceShadowAccumulateBegin(miUint count, FrameBufferRecord* records) {
    count = recordCount(count, records);
    for (miUint k = 0; k < count; ++k) {
        records[k].shadowAccumulator = noColour;
    }
}

bool traceShadowAccumulate(miUint count, FrameBufferRecord* records, miColor* shadow, miState* state) {
    count = recordCount(count, records);
    miColor ownShadow{};
    // Each call starts again from white, so shadowTransmission holds this sample alone and the
    // accumulator holds the sum. A blocked sample adds zero to the records that take shadows.
    const bool hit = traceShadowRay(count, records, shadow != nullptr ? *shadow : ownShadow, state);
    for (miUint k = 0; k < count; ++k) {
        if (has(records[k], FB_LIGHT_CONTRIBUTES)) {
            records[k].shadowAccumulator = records[k].shadowAccumulator + records[k].shadowTransmission;
        }
    }
    return hit;
}

void traceShadowAccumulateEnd(miUint count, FrameBufferRecord* records, miUint sampleCount,
                              const miColor* lightColor, const miColor* shadowColor) {
    count = recordCount(count, records);
    const miColor L = colourOr(lightColor, noColour);
    const miColor C = colourOr(shadowColor, noColour);
    // Without a sample count the raw sum stands for the mean.
    const miScalar perSample = sampleCount > 0 ? 1.0f / static_cast<miScalar>(sampleCount) : 1.0f;
    // Four samples with transmissions 1, 1, 0 and 0 sum to 2, so S is 0.5 and the light is an even
    // mix of L and C.
    for (miUint k = 0; k < count; ++k) {
        FrameBufferRecord& record = records[k];
        if (!has(record, FB_LIGHT_CONTRIBUTES)) {
            record.passLightColor = opaqueBlack;
            record.shadowTransmission = noColour;
        } else if (has(record, FB_INCLUDE_SHADOWS)) {
            // A shadow pass keeps the shadowed light, as after traceShadow.
            const miColor S = record.shadowAccumulator * perSample;
            const bool shadowPass = has(record, FB_SHADOW_PASS);
            record.shadowTransmission = shadowPass ? shadowedLight(S, L, C) : S;
            record.passLightColor = shadowPass ? removedLight(S, L, C) : shadowedLight(S, L, C);
        } else {
            record.passLightColor = L;
        }
    }
}

// Called for an occluder met by a shadow ray: scales the records by its transparency and tells
// whether light still gets through. `mode` chooses between raw transmission and finished light
// colours, as scaleByOccluder takes it.
bool applyShadowTransparencyToFrameBuffers(int count, FrameBufferRecord* records, const miColor* transparency,
                                           bool mode, miState* state) {
    if (count <= 0 || records == nullptr || transparency == nullptr) {
        return false;
    }
    // The occluder's pass mask, looked up at the first record that takes part.
    std::optional<kelo::PassMask> occluderMask;
    bool stillTransmits = false;
    for (int k = 0; k < count; ++k) {
        FrameBufferRecord& record = records[k];
        if (!takesShadows(record)) {
            continue;
        }
        if (!occluderMask) {
            occluderMask.emplace(kelo::PassMask::lookUp(state, state != nullptr ? state->instance : 0));
        }
        // The mask is asked by record index, so the records must stay in the order of the passes.
        if (has(record, FB_SHADOW_IGNORES_MASKS) || occluderMask->contains(k)) {
            scaleByOccluder(record, *transparency, mode);
        }
        // Records the mask leaves out are tested too: the occluder does not dim them, so one of
        // them can keep the result true behind an opaque occluder.
        stillTransmits = stillTransmits || transmits(record.shadowTransmission);
    }
    return stillTransmits;
}
