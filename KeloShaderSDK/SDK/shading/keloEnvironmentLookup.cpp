/*
 * Gives the colour that a reflected or refracted ray sees when it leaves the scene. The depth
 * limits choose between two routes: the renderer's own environment trace with the matching ray
 * level raised by one, or a direct call of the state's environment shader. Both routes change the
 * caller's state for the call, so each saves the fields it changes first.
 */
#include "shading/keloEnvironmentLookup.h"

#include "foundation/keloSavedValue.h"
#include "frameBuffers/keloFrameBufferLevels.h"
#include "vorn/mi_shader_api.h"

namespace {

// The renderer may still trace an environment ray of this kind.
bool environmentRayAllowed(const miState* state, kelo::SecondaryRay kind) {
    const miOptions* options = state->options;
    if (options == nullptr) {
        return false;
    }
    const bool reflection = kind == kelo::SecondaryRay::reflection;
    const miInteger level = reflection ? state->reflectionLevel : state->refractionLevel;
    const miInteger limit = reflection ? options->reflectionDepth : options->refractionDepth;
    // Both limits must leave room: with a reflection depth of 2, levels 0 and 1 pass and level 2
    // does not, whatever the trace depth.
    return level < limit && kelo::traceDepth(state) < options->traceDepth;
}

miColor tracedEnvironment(miState* state, miVector direction, kelo::SecondaryRay kind) {
    miInteger& level =
        kind == kelo::SecondaryRay::reflection ? state->reflectionLevel : state->refractionLevel;
    // Saved before the increment, so that the guard holds the caller's level and not the raised
    // one.
    const kelo::SavedValue<miInteger> savedLevel(level);
    ++level;
    miColor colour{0.0f, 0.0f, 0.0f, 0.0f};
    mi_trace_environment(&colour, state, &direction);
    return colour;
}

miColor calledEnvironment(miState* state, const miVector& direction) {
    miColor colour{0.0f, 0.0f, 0.0f, 0.0f};
    if (state->environment == 0) {
        return colour;
    }
    const kelo::SavedValue<miVector> savedDirection(state->dir);
    const kelo::SavedValue<miInteger> savedType(state->type);
    state->dir = direction;
    state->type = miRAY_ENVIRONMENT;
    if (!mi_call_shader_x(&colour, miSHADER_ENVIRONMENT, state, state->environment, nullptr)) {
        // A failed shader may have written part of the colour, so it is reset to black.
        colour = miColor{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return colour;
}

} // namespace

namespace kelo {

miColor environmentColor(miState* state, const miVector& direction, SecondaryRay kind) {
    return environmentRayAllowed(state, kind) ? tracedEnvironment(state, direction, kind)
                                              : calledEnvironment(state, direction);
}

} // namespace kelo
