// Moving pass values between trace depths around reflection and refraction rays.
#include "frameBuffers/keloTracePass.h"
#include "foundation/keloColorMath.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "frameBuffers/keloPassMask.h"
#include "kelo/keloVornState.h"

using kelo::operator*;
using kelo::operator+;

namespace {

// Whether a ray can still be traced from this depth.
bool belowTraceDepthLimit(const miState* state) {
    // The comparison is strict: with a limit of 4, depth 3 can still trace and depth 4 cannot.
    return kelo::traceDepth(state) < kelo::traceDepthLimit(state);
}

// A closed level takes no children, unless it is closed only for lying below the
// record's window or the record passes this kind of ray through.
bool takesChildValues(const FrameBufferRecord& record, const FrameBufferLevel& level, miUint passThroughBit) {
    // A level closed by its path or from above the window has no LEVEL_BELOW_WINDOW, so only the
    // pass-through bit lets children in.
    const bool closed = (level.flags & LEVEL_CLOSED) != 0;
    const bool belowWindow = (level.flags & LEVEL_BELOW_WINDOW) != 0;
    return !closed || belowWindow || (record.flags & passThroughBit) != 0;
}

bool withinWindow(miInteger level, miInteger low, miInteger high) {
    return level >= low && level <= high;
}

} // namespace

// Has to run before the child ray is shaded: prepareFrameBufferLevels keeps path bits already on a
// level, and handUpFrameBufferLevels leaves the opacity of some closed levels alone, so leftovers
// from an earlier ray would show. If nothing hands a value up, passedValue stays zero and
// tracePassAdd adds nothing.
void tracePassInit(miUint recordCount, FrameBufferRecord* records, miState* state) {
    if (records == nullptr || state == nullptr || !belowTraceDepthLimit(state)) {
        return;
    }
    for (miUint k = 0; k < recordCount; ++k) {
        if (FrameBufferLevel* child = kelo::levelAtDepth(state, records[k], 1)) {
            child->flags = 0;
            child->opacity = miColor{0.0f, 0.0f, 0.0f, 0.0f};
            child->passedValue = miColor{0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
}

void tracePassAdd(miUint recordCount, FrameBufferRecord* records, miState* state, const miColor* weight,
                  bool refraction) {
    if (records == nullptr || state == nullptr || weight == nullptr || !belowTraceDepthLimit(state)) {
        return;
    }
    const miUint passThroughBit = refraction ? FB_PASS_THROUGH_REFRACTION : FB_PASS_THROUGH_REFLECTION;
    for (miUint k = 0; k < recordCount; ++k) {
        FrameBufferRecord& record = records[k];
        FrameBufferLevel* level = kelo::levelAtDepth(state, record);
        FrameBufferLevel* child = kelo::levelAtDepth(state, record, 1);
        // Skipped records keep the child's passedValue untouched; the next tracePassInit at this
        // depth clears it.
        if ((record.flags & FB_ATTRIBUTE_PASS) != 0 || level == nullptr || child == nullptr ||
            !takesChildValues(record, *level, passThroughBit)) {
            continue;
        }
        // A value of 0.2 with 0.5 passed up and a weight of 0.4 becomes 0.4.
        level->value = level->value + child->passedValue * *weight;
        // Emptied once taken, so that a second call for the same ray cannot add it twice.
        child->passedValue = miColor{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

bool isPassActiveAtDepth(miUint k, const char* passMask, miState* state, const FrameBufferRecord* records) {
    // The mask lookup takes an int, so a larger k would not survive the cast. There is no record
    // count to check against; the caller keeps k within the records.
    if (records == nullptr || state == nullptr || k > static_cast<miUint>(INT32_MAX)) {
        return false;
    }
    const FrameBufferRecord& record = records[k];
    return withinWindow(state->reflectionLevel, record.reflectionLevelMin, record.reflectionLevelMax) &&
           withinWindow(state->refractionLevel, record.refractionLevelMin, record.refractionLevelMax) &&
           (passMask == nullptr || contributesToPass(static_cast<int>(k), passMask));
}
