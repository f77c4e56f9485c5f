/*
 * Lets a surface's own frame-buffer values and those of the ray traced behind it share one set of
 * levels. anyFrameBufferNeedsBehind tells whether some record would take anything from that ray,
 * saveFrameBufferLevels empties the levels for it, and compositeFrameBufferLevels merges the two
 * results. Save and composite need the same scratch, count, records and trace depth, because
 * scratch entry k belongs to record k and both skip a record without a level at that depth.
 */
#include "frameBuffers/keloFrameBufferTransparency.h"

#include "frameBuffers/keloFrameBufferLevels.h"

namespace {

constexpr miScalar opaqueLimit = 1e-5f;
constexpr miColor none{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor full{1.0f, 1.0f, 1.0f, 1.0f};

bool hasFlags(const FrameBufferRecord& record, miUint flags) {
    return (record.flags & flags) == flags;
}

bool isOpaque(const miColor& opacity) {
    return 1.0f - opacity.r < opaqueLimit && 1.0f - opacity.g < opaqueLimit && 1.0f - opacity.b < opaqueLimit;
}

// How much of what lies behind the front hides in this record.
miColor frontOpacity(const FrameBufferRecord& record, const FrameBufferLevel& level,
                     const FrameBufferLevelScratch& front, bool refractionHandled, bool seeThrough) {
    // The level's flags are the front's own here, since compositing restores them before the call.
    const bool open = (level.flags & LEVEL_CLOSED) == 0 || hasFlags(record, FB_HOLD_OUT_EXCLUDED);
    const bool attribute = hasFlags(record, FB_ATTRIBUTE_PASS);
    if (!open || (attribute && seeThrough)) {
        return none;
    }
    if (attribute || !hasFlags(record, FB_COMPOSITE_TRANSPARENCY) || refractionHandled) {
        return full;
    }
    return front.opacity;
}

// The front value already carries its opacity weight, so only the value behind is scaled: 0.3 at
// opacity 0.5 over 0.8 gives 0.5 * 0.8 + 0.3 = 0.7.
miScalar over(miScalar front, miScalar behind, miScalar frontOpacity) {
    return (1.0f - frontOpacity) * behind + front;
}

} // namespace

namespace kelo {

void saveFrameBufferLevels(miState* state, FrameBufferLevelScratch* scratch, miUint count,
                           FrameBufferRecord* records) {
    for (miUint k = 0; k < count; ++k) {
        FrameBufferLevel* level = levelAtDepth(state, records[k]);
        if (level == nullptr) {
            continue;
        }
        scratch[k].flags = level->flags;
        // Must follow the copy of the flags, so that the mark lasts only for the ray behind, and
        // precede the clearing of the opacity it tests.
        if (isOpaque(level->opacity)) {
            level->flags |= LEVEL_CLOSED_FOR_PATH;
        }
        scratch[k].passedValue = level->passedValue;
        level->passedValue = none;
        scratch[k].opacity = level->opacity;
        level->opacity = none;
    }
}

void compositeFrameBufferLevels(miState* state, bool refractionHandled, bool seeThrough,
                                const FrameBufferLevelScratch* scratch, miUint count,
                                FrameBufferRecord* records) {
    for (miUint k = 0; k < count; ++k) {
        FrameBufferLevel* level = levelAtDepth(state, records[k]);
        if (level == nullptr) {
            continue;
        }
        const FrameBufferLevelScratch& front = scratch[k];
        // Drops the closing mark and any flag the ray behind changed.
        level->flags = front.flags;
        const miColor f = frontOpacity(records[k], *level, front, refractionHandled, seeThrough);
        miColor& value = level->passedValue;
        miColor& opacity = level->opacity;
        value = {over(front.passedValue.r, value.r, f.r), over(front.passedValue.g, value.g, f.g),
                 over(front.passedValue.b, value.b, f.b), value.a + front.passedValue.a};
        // Takes f rather than the saved opacity: 0.5 over 0.6 gives 0.8, while an f of 0 leaves
        // the opacity behind unchanged.
        opacity = {over(f.r, opacity.r, f.r), over(f.g, opacity.g, f.g), over(f.b, opacity.b, f.b),
                   opacity.a + f.a};
    }
}

bool anyFrameBufferNeedsBehind(miState*, bool refractionHandled, bool seeThrough, miUint count,
                               const FrameBufferRecord* records) {
    for (miUint k = 0; k < count; ++k) {
        const FrameBufferRecord& record = records[k];
        const bool composites = hasFlags(record, FB_COMPOSITE_TRANSPARENCY);
        const bool holdsOut = hasFlags(record, FB_HOLD_OUT_EXCLUDED);
        if ((composites && (!holdsOut || !refractionHandled)) ||
            (hasFlags(record, FB_ATTRIBUTE_PASS) && seeThrough)) {
            return true;
        }
    }
    return false;
}

} // namespace kelo
