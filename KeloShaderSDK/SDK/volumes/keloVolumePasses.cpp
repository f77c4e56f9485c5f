/*
 * Turns a volume's integrated segments into frame-buffer values one trace depth below the state,
 * then folds that level into the state's own. Each segment is weighted by one minus the opacity
 * gathered so far and raises that opacity afterwards, so write() needs its segments front to back.
 * clearLevelsBelow() belongs before the first write and compositeLevels() after the last.
 */
#include "volumes/keloVolumePasses.h"

#include "foundation/keloColorMath.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "frameBuffers/keloPassMask.h"
#include "vorn/mi_shader_api.h"

namespace kelo::volumes {

namespace {

constexpr miColor none{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor whole{1.0f, 1.0f, 1.0f, 1.0f};

bool rayTypeTakesPasses(miInteger type) {
    return (type >= miRAY_EYE && type <= miRAY_NONE) || type == miRAY_LIGHTMAP || type == miRAY_DERIVED;
}

bool within(miInteger level, miInteger low, miInteger high) {
    return level >= low && level <= high;
}

// The volume pass of the primitive's integration mode; -1 for none.
miInteger volumePassType(const VolumePrimitive* p) {
    // The -1 fails inRange(), so a segment without a known mode can still reach the beauty and
    // glow passes, but no volume pass.
    if (p == nullptr || p->integrationMode < 0 || p->integrationMode > 4) {
        return -1;
    }
    static constexpr miInteger byMode[5] = {PASS_VOLUME, PASS_VOLUME, PASS_VOLUME, PASS_VOLUME_MODE_3,
                                            PASS_VOLUME_MODE_4};
    return byMode[p->integrationMode];
}

// value += c x (1 - opacity), four channels.
void addBehind(miColor& value, const miColor& c, const miColor& opacity) {
    value = value + c * (whole - opacity);
}

} // namespace

// The index is a pointer distance, so `p` has to point into the table itself, not at a copy of a
// record. On null, write() applies no mask.
const char* VolumePassMasks::maskOf(const VolumePrimitive* p) const {
    if (p == nullptr || primitives == nullptr || masks == nullptr || p < primitives->records) {
        return nullptr;
    }
    const auto index = static_cast<unsigned long>(p - primitives->records);
    return index < primitives->count ? masks[index].text : nullptr;
}

bool VolumeLevelPasses::inRange(miUint k, miInteger passType) const {
    if (passType < 0 || passType >= PASS_TYPE_COUNT) {
        return false;
    }
    // The end is summed as long long so that a large `first` plus `count` cannot overflow. With
    // first 4 and count 2, k = 4 and 5 are accepted.
    const PassTypeRange& range = table_->types[passType];
    return range.first >= 0 && k >= static_cast<miUint>(range.first) &&
           static_cast<long long>(k) < static_cast<long long>(range.first) + range.count;
}

void VolumeLevelPasses::write(const miColor& color, const miColor& glow, const miColor& transparency,
                              const VolumePrimitive* primitive) {
    if (count_ == 0 || state_ == nullptr || !rayTypeTakesPasses(state_->type)) {
        return;
    }
    const char* mask = masks_.maskOf(primitive);
    const miInteger volumePass = volumePassType(primitive);
    const miColor opacity = whole - transparency;
    for (miUint k = 0; k < count_; ++k) {
        FrameBufferRecord& record = records_[k];
        FrameBufferLevel* level = levelAtDepth(state_, record, 1);
        if (level == nullptr) {
            continue;
        }
        const bool passes =
            within(state_->reflectionLevel, record.reflectionLevelMin, record.reflectionLevelMax) &&
            within(state_->refractionLevel, record.refractionLevelMin, record.refractionLevelMax) &&
            (mask == nullptr || contributesToPass(static_cast<int>(k), mask));
        if (passes) {
            miColor& V = level->passedValue;
            const miColor& O = level->opacity;
            if (inRange(k, volumePass)) {
                V.r += color.r * (1.0f - O.r);
                V.g += color.g * (1.0f - O.g);
                V.b += color.b * (1.0f - O.b);
                V.a += (1.0f - O.a) * luminance(opacity);
            }
            if (inRange(k, PASS_BEAUTY) || inRange(k, PASS_BEAUTY_NO_SHADOW)) {
                addBehind(V, color, O);
            }
            if (inRange(k, PASS_GLOW)) {
                addBehind(V, glow, O);
            }
        }
        // This must follow the additions above, which read the opacity through `O`. A held-out
        // record gathers opacity even when it takes no colour, so the volume still hides what lies
        // behind it. Opacity 0.5 and a segment of transparency 0.6 give 0.5 + 0.5 x 0.4 = 0.7.
        if (passes || (record.flags & FB_HOLD_OUT_EXCLUDED) != 0) {
            level->opacity = level->opacity + (whole - level->opacity) * opacity;
        }
    }
}

void VolumeLevelPasses::clearLevelsBelow() const {
    for (miUint k = 0; k < count_; ++k) {
        if (FrameBufferLevel* below = levelAtDepth(state_, records_[k], 1)) {
            below->passedValue = none;
            below->opacity = none;
        }
    }
}

void VolumeLevelPasses::compositeLevels(bool withBackground, const miColor& background) const {
    for (miUint k = 0; k < count_; ++k) {
        FrameBufferLevel* level = levelAtDepth(state_, records_[k]);
        FrameBufferLevel* below = levelAtDepth(state_, records_[k], 1);
        if (level == nullptr || below == nullptr) {
            continue;
        }
        // The level below holds the volume and lies in front. With its value 0.2 and opacity 0.7,
        // a state's level of value 1 and opacity 1 becomes 0.2 + 0.3 = 0.5, opacity 1.
        const miColor front = whole - below->opacity;
        level->passedValue = below->passedValue + front * level->passedValue;
        level->opacity = below->opacity + front * level->opacity;
        // Uses the merged opacity, so the background shows only through what both levels leave
        // open.
        if (withBackground && (inRange(k, PASS_BEAUTY) || inRange(k, PASS_BEAUTY_NO_SHADOW))) {
            addBehind(level->passedValue, background, level->opacity);
        }
        below->passedValue = none;
        below->opacity = none;
    }
}

} // namespace kelo::volumes
