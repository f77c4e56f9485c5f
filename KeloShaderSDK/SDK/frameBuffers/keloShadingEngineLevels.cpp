/*
 * Brackets the evaluation of a surface at one trace depth. prepareFrameBufferLevels comes first:
 * it resets each record's level at that depth, merges in the path restrictions of the level above,
 * and closes the level where the ray, the pass mask or the level window shuts it.
 * handUpFrameBufferLevels comes after the surface has written; it reads those closed bits to
 * choose opacities and fills passedValue, which tracePassAdd collects from the depth above. The
 * two share no state but the levels in the records.
 */
#include "frameBuffers/keloShadingEngineLevels.h"

#include "foundation/keloColorMath.h"
#include "frameBuffers/keloFrameBufferLevels.h"

#include <algorithm>

using kelo::operator*;

namespace {

// Only these bits pass from a level to the one below; LEVEL_CLOSED and LEVEL_BELOW_WINDOW are
// worked out afresh at each depth.
constexpr miUint inheritedLevelFlags =
    LEVEL_NO_REFLECTION_PROPAGATION | LEVEL_NO_REFRACTION_PROPAGATION | LEVEL_CLOSED_FOR_PATH;

bool has(miUint flags, miUint bits) {
    return (flags & bits) == bits;
}

// The ray kind or the path closes the record here.
bool blockedForPath(const miState* state, miUint levelFlags) {
    return (state->type == miRAY_REFLECT && has(levelFlags, LEVEL_NO_REFLECTION_PROPAGATION)) ||
           (state->type == miRAY_REFRACT && has(levelFlags, LEVEL_NO_REFRACTION_PROPAGATION)) ||
           has(levelFlags, LEVEL_CLOSED_FOR_PATH);
}

// Below the primary depth, an excluded object shows in the record only when it
// lets such objects show along this path.
bool excludedObjectShows(const miState* state, const FrameBufferRecord& record) {
    if (state->reflectionLevel == 0 && state->refractionLevel == 0) {
        return false;
    }
    if (state->reflectionLevel == 0) {
        return has(record.flags, FB_EXCLUDED_IN_REFRACTION);
    }
    if (state->refractionLevel == 0) {
        return has(record.flags, FB_EXCLUDED_IN_REFLECTION);
    }
    // A path with both reflections and refractions needs both flags, as has() asks for all the
    // bits given.
    return has(record.flags, FB_EXCLUDED_IN_REFLECTION | FB_EXCLUDED_IN_REFRACTION);
}

// An object excluded from the record. True when the record stays open.
bool prepareExcludedLevel(const miState* state, const FrameBufferRecord& record, FrameBufferLevel& level,
                          bool& evaluate) {
    if (!has(record.flags, FB_PASS_THROUGH_REFRACTION)) {
        level.flags |= LEVEL_NO_REFRACTION_PROPAGATION;
    }
    if (!has(record.flags, FB_PASS_THROUGH_REFLECTION)) {
        level.flags |= LEVEL_NO_REFLECTION_PROPAGATION;
    }
    // Either bit is enough: tracePassAdd still adds child values to such a closed level, so the
    // surface has to run even if the level closes below.
    if ((record.flags & (FB_PASS_THROUGH_REFLECTION | FB_PASS_THROUGH_REFRACTION)) != 0) {
        evaluate = true;
    }
    if (!excludedObjectShows(state, record)) {
        level.flags |= LEVEL_CLOSED;
        return false;
    }
    return true;
}

void applyLevelWindow(const miState* state, const FrameBufferRecord& record, FrameBufferLevel& level) {
    const bool below = state->reflectionLevel < record.reflectionLevelMin ||
                       state->refractionLevel < record.refractionLevelMin;
    const bool above = state->refractionLevel > record.refractionLevelMax ||
                       state->reflectionLevel > record.reflectionLevelMax;
    // Above wins when both hold: with a reflection minimum of 1 and a refraction maximum of 0,
    // reflection level 0 and refraction level 1 close the record without LEVEL_BELOW_WINDOW, as
    // deeper rays cannot re-enter the window.
    if (above) {
        level.flags |= LEVEL_CLOSED;
    } else if (below) {
        level.flags |= LEVEL_CLOSED | LEVEL_BELOW_WINDOW;
    }
}

// True when the record takes this surface's values.
bool prepareLevel(miState* state, miUint k, FrameBufferRecord& record, const kelo::PassMask& mask,
                  bool& evaluate) {
    FrameBufferLevel* level = kelo::levelAtDepth(state, record);
    if (level == nullptr) {
        return false;
    }
    if (const FrameBufferLevel* parent = kelo::levelAtDepth(state, record, -1)) {
        level->flags |= parent->flags & inheritedLevelFlags;
    }
    level->value = miColor{0.0f, 0.0f, 0.0f, 0.0f};
    level->flags &= inheritedLevelFlags;
    if (blockedForPath(state, level->flags)) {
        // The inherited bit closes the levels further down the path as well.
        level->flags |= LEVEL_CLOSED | LEVEL_CLOSED_FOR_PATH;
        return false;
    }
    if (!mask.contains(static_cast<int>(k)) && !prepareExcludedLevel(state, record, *level, evaluate)) {
        return false;
    }
    applyLevelWindow(state, record, *level);
    // Also true for a level the window has just closed, so the surface still runs there.
    return true;
}

miColor channelMax(const miColor& x, const miColor& y) {
    return {std::max(x.r, y.r), std::max(x.g, y.g), std::max(x.b, y.b), std::max(x.a, y.a)};
}

} // namespace

namespace kelo {

bool prepareFrameBufferLevels(miState* state, miUint count, FrameBufferRecord* records,
                              const PassMask& mask) {
    bool evaluate = false;
    for (miUint k = 0; k < count; ++k) {
        // There is no early exit, because each level needs its reset whatever earlier records
        // answered.
        if (prepareLevel(state, k, records[k], mask, evaluate)) {
            evaluate = true;
        }
    }
    return evaluate;
}

miColor handUpFrameBufferLevels(miState* state, miUint count, FrameBufferRecord* records,
                                const miColor& opaque) {
    const miColor whole{1.0f, 1.0f, 1.0f, 1.0f};
    miColor largest{0.0f, 0.0f, 0.0f, 0.0f};
    for (miUint k = 0; k < count; ++k) {
        FrameBufferRecord& record = records[k];
        FrameBufferLevel* level = levelAtDepth(state, record);
        if (level == nullptr) {
            continue;
        }
        if ((level->flags & LEVEL_CLOSED) == 0 || has(record.flags, FB_HOLD_OUT_EXCLUDED)) {
            level->opacity = opaque;
        } else {
            largest = whole;
        }
        level->passedValue =
            has(record.flags, FB_PREMULTIPLY_BY_OPACITY) ? level->value * opaque : level->value;
        // An opacity of 0.7 leaves 0.3 here, but one closed record without hold-out has already
        // raised the result to 1.
        largest = channelMax(largest, whole - level->opacity);
    }
    return largest;
}

} // namespace kelo
