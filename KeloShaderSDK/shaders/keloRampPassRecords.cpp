/*
 * Adds each light sample to the frame-buffer records the ramp shader fills for itself, then turns
 * the averaged sums into finished pass colours and writes the highlight share separately. The
 * walks all rest on forEachRecordOfType, which keeps a type's range inside the record array; its
 * two wrappers select either the level below or the open records the light reaches. No state is
 * held here between calls: it lives in each record's lightSampleSum and in its levels. The calls
 * depend on order: clear the scratch, then for each light side clear, light and average, and after
 * the lights divide, finish and write.
 */
#include "shaders/keloRampPassRecords.h"

#include "foundation/keloColorMath.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "kelo/keloFrameBufferWriters.h"

#include <iterator>

using kelo::operator+;
using kelo::operator-;
using kelo::operator*;

namespace {

constexpr miColor noColour{0.0f, 0.0f, 0.0f, 0.0f};
// A luminance sum at or below this counts as no light, which keeps the division in
// rampDivideShadowAmounts away from zero.
constexpr miScalar luminanceEpsilon = 1e-5f;
constexpr miScalar channelEpsilon = 1e-5f;
constexpr miScalar brightnessEpsilon = 1e-5f;

// The types whose highlight share waits in the scratch.
constexpr PassType scratchTypes[] = {PASS_BEAUTY, PASS_BEAUTY_NO_SHADOW, PASS_SHADOW, PASS_SHADOW_LUMINANCE};
// The per-light types, in the order their records are lit.
constexpr PassType litTypes[] = {
    PASS_DIFFUSE, PASS_DIFFUSE_NO_SHADOW, PASS_TRANSLUCENCE, PASS_TRANSLUCENCE_NO_SHADOW,
    PASS_BEAUTY,  PASS_BEAUTY_NO_SHADOW,  PASS_SHADOW,       PASS_SHADOW_LUMINANCE};
// The types whose alpha holds a shadow amount, and the types finished after the lights.
constexpr PassType shadowedTypes[] = {PASS_DIFFUSE, PASS_BEAUTY, PASS_SHADOW, PASS_SHADOW_LUMINANCE};
// The order decides which record supplies D in rampFinishPassRecords: the diffuse records are
// asked first and the translucence ones, which supply none, come last.
constexpr PassType finishedTypes[] = {
    PASS_DIFFUSE, PASS_DIFFUSE_NO_SHADOW, PASS_BEAUTY,       PASS_BEAUTY_NO_SHADOW,
    PASS_SHADOW,  PASS_SHADOW_LUMINANCE,  PASS_TRANSLUCENCE, PASS_TRANSLUCENCE_NO_SHADOW};

bool has(const FrameBufferRecord& record, miUint flag) {
    return (record.flags & flag) != 0;
}

// A null level counts as closed, so the result of levelAtDepth can be passed in unchecked.
bool isOpen(const FrameBufferLevel* level) {
    return level != nullptr && (level->flags & LEVEL_CLOSED) == 0;
}

bool isShadowType(PassType type) {
    return type == PASS_SHADOW || type == PASS_SHADOW_LUMINANCE;
}

bool isTranslucenceType(PassType type) {
    return type == PASS_TRANSLUCENCE || type == PASS_TRANSLUCENCE_NO_SHADOW;
}

bool isBrightnessInput(miInteger colorInput) {
    return colorInput == kelo::RAMP_INPUT_BRIGHTNESS || colorInput == kelo::RAMP_INPUT_NORMALIZED_BRIGHTNESS;
}

// A translucence record of a brightness input holds the brightness that came
// through translucence: the ramp's colour there, or black when none came.
void finishTranslucence(miColor& value, const kelo::RampFinish& finish) {
    if (!isBrightnessInput(finish.model->colorInput)) {
        return;
    }
    // The ramp's colour at 0 need not be black, so a brightness of 0 must not reach the lookup, or
    // a surface without translucent light would still show a colour.
    if (value.r > brightnessEpsilon) {
        kelo::rampConvertBrightness(value, finish.model->colorInput, finish.model->colorRamp);
    } else {
        value = {0.0f, 0.0f, 0.0f, value.a};
    }
}

// Calls f(record) for each record of the type, within the record array.
template <typename F> void forEachRecordOfType(const kelo::RampRecords& in, PassType type, F f) {
    if (in.records == nullptr || in.table == nullptr) {
        return;
    }
    const PassTypeRange range = in.table->types[type];
    // A negative start or an empty count means the type has no records.
    if (range.first < 0 || range.count <= 0) {
        return;
    }
    // Widened before the addition so that a large start plus count cannot overflow.
    const long long end = static_cast<long long>(range.first) + range.count;
    // The range is also cut at the array's end: with first 6, count 4 and 8 records, records 6 and
    // 7 are visited.
    for (long long k = range.first; k < end && k < static_cast<long long>(in.count); ++k) {
        f(in.records[k]);
    }
}

// Calls f(record, level L + 1) for the records of the type whose level L + 1
// exists.
template <typename F> void forEachScratch(const kelo::RampRecords& in, PassType type, F f) {
    // Neither the level's closed flag nor the light's reach is tested here; callers that depend on
    // them check for themselves.
    forEachRecordOfType(in, type, [&](FrameBufferRecord& record) {
        if (FrameBufferLevel* next = kelo::levelAtDepth(in.state, record, 1)) {
            f(record, *next);
        }
    });
}

// The records the current light reaches whose level L is open.
template <typename F> void forEachLitRecord(const kelo::RampRecords& in, PassType type, F f) {
    forEachRecordOfType(in, type, [&](FrameBufferRecord& record) {
        if (has(record, FB_LIGHT_CONTRIBUTES) && isOpen(kelo::levelAtDepth(in.state, record))) {
            f(record);
        }
    });
}

void lightRecordsOfType(const kelo::RampRecords& in, PassType type, const kelo::RampRecordLight& light,
                        const kelo::RampColorModel& model) {
    using kelo::RampLightVariant;
    if (!light.intoBeauty) {
        return;
    }
    const bool translucenceType = type == PASS_TRANSLUCENCE || type == PASS_TRANSLUCENCE_NO_SHADOW;
    // A copy, because the translucence types replace the weight while the other types of the same
    // sample still need the whole one.
    kelo::RampLightGeometry geometry = light.geometry;
    if (translucenceType) {
        geometry.weight = light.translucenceWeight;
    }
    const miColor& U = light.unshadowed;
    forEachLitRecord(in, type, [&](FrameBufferRecord& record) {
        // The fraction is worked out per record, since two records of one type may have seen
        // different shadows.
        const miScalar sf = light.tracesShadows ? kelo::rampRecordShadowFraction(record, U) : 0.0f;
        switch (type) {
        case PASS_BEAUTY:
        case PASS_DIFFUSE:
        case PASS_TRANSLUCENCE:
            kelo::rampLightColor(record.lightSampleSum, record.passLightColor, U, RampLightVariant::Shadowed,
                                 sf, geometry, model);
            break;
        case PASS_SHADOW:
        case PASS_SHADOW_LUMINANCE:
            // The light the shadow leaves; the unshadowed part is kept per side.
            kelo::rampLightColor(record.lightSampleSum, U - record.passLightColor, U,
                                 RampLightVariant::Shadowed, sf, geometry, model);
            break;
        // Reached by the three types without shadows; they see the full light and a shadow
        // fraction of 0.
        default:
            kelo::rampLightColor(record.lightSampleSum, U, U, RampLightVariant::Unshadowed, 0.0f, geometry,
                                 model);
            break;
        }
    });
}

// The shadow colour on the shadowed types and the opacity on the beauty
// types, over a converted value.
void colourValue(miColor& value, PassType type, const kelo::RampFinish& finish) {
    if (type == PASS_DIFFUSE || type == PASS_BEAUTY) {
        kelo::rampApplyShadowColor(value, finish.shadow);
    }
    if (type == PASS_BEAUTY || type == PASS_BEAUTY_NO_SHADOW) {
        const miColor& T = finish.transparency;
        // A transparency of 0.25 keeps 0.75 of the channel. The alpha stays as it is because it
        // may carry the shadow amount.
        value = {value.r * (1.0f - T.r), value.g * (1.0f - T.g), value.b * (1.0f - T.b), value.a};
    }
}

void finishValue(miColor& value, PassType type, const kelo::RampFinish& finish) {
    // Conversion comes first: for the brightness inputs the value is still a brightness, and
    // tinting or scaling it would move the ramp lookup to another place.
    kelo::rampConvertBrightness(value, finish.model->colorInput, finish.model->colorRamp);
    colourValue(value, type, finish);
}

// A shadow record: its unshadowed light (the scratch's opacity, scaled like
// the written sums) finished as the unshadowed beauty, minus its shadowed sum
// finished as the beauty.
void finishShadowRecord(const kelo::RampRecords& in, FrameBufferRecord& record, PassType type,
                        const kelo::RampFinish& finish) {
    // Used without a null check below; the caller has already tested that this level is open.
    FrameBufferLevel* level = kelo::levelAtDepth(in.state, record);
    FrameBufferLevel* next = kelo::levelAtDepth(in.state, record, 1);
    miColor unshadowed = next != nullptr ? next->opacity : noColour;
    // The scale must go on before finishValue, because a ramp lookup of a scaled brightness
    // differs from a scaled lookup.
    if ((finish.write.flags & 1) != 0) {
        unshadowed = unshadowed * finish.write.factor;
    }
    finishValue(unshadowed, PASS_BEAUTY_NO_SHADOW, finish);
    miColor shadowed = level->value;
    finishValue(shadowed, PASS_BEAUTY, finish);
    // Not clamped: 0.8 unshadowed and 0.3 shadowed give 0.5, but a shadow colour brighter than the
    // lit surface can make a channel negative.
    const miColor removed{unshadowed.r - shadowed.r, unshadowed.g - shadowed.g, unshadowed.b - shadowed.b,
                          0.0f};
    if (type == PASS_SHADOW) {
        level->value = removed;
    } else {
        const miScalar lum = kelo::luminance(removed);
        // The luminance type repeats its value in the alpha, while the colour type above ends with
        // an alpha of 0.
        level->value = {lum, lum, lum, lum};
    }
}

// D from the first open record: the ramp at the facing ratio for the angle
// inputs, a diffuse or beauty record's converted sum for the brightness inputs.
void takeDiffuseColor(PassType type, const miColor& converted, const kelo::RampFinish& finish,
                      miColor& diffuseColor, bool& diffuseColorSet) {
    if (!isBrightnessInput(finish.model->colorInput)) {
        ramp_get_interp_color(finish.model->colorRamp, finish.facing, &diffuseColor);
        diffuseColorSet = true;
    } else if (type == PASS_DIFFUSE || type == PASS_BEAUTY) {
        // For the brightness inputs other types leave the flag clear, so a later diffuse or beauty
        // record can still supply D.
        diffuseColor = converted;
        diffuseColorSet = true;
    }
}

} // namespace

namespace kelo {

miScalar rampRecordShadowFraction(const FrameBufferRecord& record, const miColor& unshadowed) {
    if (!has(record, FB_INCLUDE_SHADOWS)) {
        return 0.0f;
    }
    const miColor& S = record.shadowTransmission;
    if (!has(record, FB_SHADOW_PASS)) {
        // A transmission of (0.9, 0.6, 0.3) has the mean 0.6 and gives a fraction of 0.4.
        return 1.0f - (S.r + S.g + S.b) / 3.0f;
    }
    // A shadow pass keeps the shadowed light in place of the transmission.
    const miScalar lights[3] = {unshadowed.r, unshadowed.g, unshadowed.b};
    const miScalar passed[3] = {S.r, S.g, S.b};
    miScalar transmission = 0.0f;
    for (int c = 0; c < 3; ++c) {
        // A channel without light counts as fully passed, which also avoids dividing by zero. With
        // light (1, 0.5, 0) and 0.5, 0.5, 0 kept, the sum is 0.5 + 1 + 1 = 2.5 and the fraction
        // about 0.17.
        transmission += lights[c] > channelEpsilon ? passed[c] / lights[c] : 1.0f;
    }
    return 1.0f - transmission / 3.0f;
}

void rampLightPassRecords(const RampRecords& records, const RampRecordLight& light,
                          const RampColorModel& model) {
    for (PassType type : litTypes) {
        lightRecordsOfType(records, type, light, model);
    }
}

void rampHighlightPassValues(const RampRecords& records, const miColor& v, const miColor& unshadowed,
                             bool intoBeauty) {
    if (!intoBeauty) {
        return;
    }
    // v is multiplied by the record's own light here, so records with different shadows get
    // different highlights from one v.
    forEachLitRecord(records, PASS_SPECULAR, [&](FrameBufferRecord& record) {
        record.lightSampleSum = record.lightSampleSum + v * record.passLightColor;
    });
    forEachLitRecord(records, PASS_SPECULAR_NO_SHADOW, [&](FrameBufferRecord& record) {
        record.lightSampleSum = record.lightSampleSum + v * unshadowed;
    });
    for (PassType type : scratchTypes) {
        forEachScratch(records, type, [&](FrameBufferRecord& record, FrameBufferLevel& next) {
            if (!has(record, FB_LIGHT_CONTRIBUTES) || !isOpen(&next)) {
                return;
            }
            // For the shadow types passLightColor is already the light removed, so their scratch
            // collects the lost highlight directly and needs no subtraction later.
            const miColor& light = type == PASS_BEAUTY_NO_SHADOW ? unshadowed : record.passLightColor;
            next.passedValue = next.passedValue + v * light;
        });
    }
}

void rampClearScratch(const RampRecords& records) {
    for (PassType type : scratchTypes) {
        // passedValue is left alone here; rampClearLightScratch resets it at the start of each
        // light side.
        forEachScratch(records, type, [](FrameBufferRecord&, FrameBufferLevel& next) {
            next.value = noColour;
            next.opacity = noColour;
            // The flags are what another ray left there, not this sample's.
            next.flags = 0;
        });
    }
}

void rampClearLightScratch(const RampRecords& records) {
    for (PassType type : scratchTypes) {
        forEachScratch(records, type,
                       [](FrameBufferRecord&, FrameBufferLevel& next) { next.passedValue = noColour; });
    }
}

void rampAverageLightScratch(const RampRecords& records, miScalar q, const miColor& sideUnshadowed) {
    for (PassType type : scratchTypes) {
        forEachScratch(records, type, [&](FrameBufferRecord& record, FrameBufferLevel& next) {
            if (isOpen(&next)) {
                // A side whose 4 samples add up to 2.0 arrives with q = 0.25 and adds 0.5. Records
                // the light missed add nothing, as their passedValue is still the cleared one.
                next.value = next.value + next.passedValue * q;
            }
            // Gated by the light's reach because sideUnshadowed is one sum for the whole side, not
            // the record's own.
            if (isShadowType(type) && has(record, FB_LIGHT_CONTRIBUTES)) {
                next.opacity = next.opacity + sideUnshadowed * q;
            }
        });
    }
}

void rampDivideShadowAmounts(const RampRecords& records, miScalar luminanceSum) {
    for (PassType type : shadowedTypes) {
        forEachRecordOfType(records, type, [&](FrameBufferRecord& record) {
            if (FrameBufferLevel* level = levelAtDepth(records.state, record)) {
                // No light luminance leaves no shadow amount.
                level->value.a = luminanceSum > luminanceEpsilon ? level->value.a / luminanceSum : 0.0f;
            }
        });
    }
}

void rampFinishPassRecords(const RampRecords& records, const RampFinish& finish, miColor& diffuseColor,
                           bool& diffuseColorSet) {
    if (!finish.lightsInBeauty) {
        return;
    }
    for (PassType type : finishedTypes) {
        forEachRecordOfType(records, type, [&](FrameBufferRecord& record) {
            FrameBufferLevel* level = levelAtDepth(records.state, record);
            if (!isOpen(level)) {
                return;
            }
            if (isTranslucenceType(type)) {
                finishTranslucence(level->value, finish);
                return;
            }
            if (isShadowType(type)) {
                // Must come before finishShadowRecord replaces the sum. For these types the value
                // passed is not used: they give D for the angle inputs alone, from the ramp.
                if (!diffuseColorSet) {
                    takeDiffuseColor(type, level->value, finish, diffuseColor, diffuseColorSet);
                }
                finishShadowRecord(records, record, type, finish);
                return;
            }
            rampConvertBrightness(level->value, finish.model->colorInput, finish.model->colorRamp);
            // D is taken between the conversion and colourValue, so it carries neither the shadow
            // colour nor the opacity.
            if (!diffuseColorSet) {
                takeDiffuseColor(type, level->value, finish, diffuseColor, diffuseColorSet);
            }
            colourValue(level->value, type, finish);
        });
    }
}

void rampWritePassLists(const RampRecords& records, const RampWriteTriple& write) {
    const bool noShadow = false;
    // Goes after rampFinishPassRecords, so that the highlight is added to finished colours and
    // does not pass through the ramp or the opacity itself.
    for (PassType type : scratchTypes) {
        forEachScratch(records, type, [&](FrameBufferRecord& record, FrameBufferLevel& next) {
            if (!isOpen(&next)) {
                return;
            }
            // This type is written as a single number, so the collected colour is reduced to its
            // luminance first.
            if (type == PASS_SHADOW_LUMINANCE) {
                const miScalar v = luminance(next.value);
                writeScalarToFrameBuffer(records.state, &v, &record, &write.operation, &write.flags,
                                         &write.factor, &noShadow, nullptr);
            } else {
                writeColorToFrameBuffer(records.state, &next.value, &record, &write.operation, &write.flags,
                                        &write.factor, &noShadow, nullptr);
            }
        });
    }
}

} // namespace kelo
