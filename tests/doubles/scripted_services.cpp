/*
 * Routes the renderer calls of a shader under test to scripted answers. Rays, light samples and
 * triangle data come from tracing_, shading results from answers_, while queries and value
 * evaluations combine a script with the services in behind_. The object owns its scripts but
 * merely refers to behind_, which must outlive it. A test fills the scripts first, runs the
 * shader, then reads the records kept in answers_.
 */
#include "scripted_services.h"

#include "scripted_rays.h"

namespace vorn::test {

// Resets the scripts and records here; the services in behind_ are not touched.
void ScriptedServices::clear() {
    tracing_.clear();
    evaluations_.clear();
    queries_.clear();
    answers_.reset();
}

miBoolean ScriptedServices::trace(miColor* result, miState* state, miInteger rayType,
                                  const miVector& direction, miInteger reflectionStep,
                                  miInteger refractionStep) {
    return traceScriptedRay(tracing_, result, state, rayType, direction, reflectionStep, refractionStep);
}

miBoolean ScriptedServices::traceEnvironment(miColor* result, miState* state, const miVector& direction) {
    // Both steps are zero, so the lookup does not raise the child's reflection or refraction
    // level.
    return traceScriptedRay(tracing_, result, state, miRAY_ENVIRONMENT, direction, 0, 0);
}

miBoolean ScriptedServices::traceEye(miColor* result, miState* state, const miVector& origin,
                                     const miVector& direction) {
    // A null state is passed on, because traceScriptedRay reports it and returns miFALSE.
    if (state != nullptr) {
        state->org = origin;
    }
    const miBoolean hit = traceScriptedRay(tracing_, result, state, miRAY_EYE, direction, 0, 0);
    // A lens shader reads the hit from its own state.
    if (state != nullptr && state->child != nullptr) {
        // Copied whatever the return value: a ray that found the queue empty gives instance 0 and
        // distance 0.
        state->instance = state->child->instance;
        state->dist = state->child->dist;
    }
    return hit;
}

miBoolean ScriptedServices::traceShadow(miColor* result, miState* state) {
    return traceScriptedShadow(tracing_, result, state);
}

miBoolean ScriptedServices::traceShadowSegment(miColor* result, miState* state) {
    // Uses no queued occluder and leaves the colour in `result` as it was.
    return result != nullptr && state != nullptr ? miTRUE : miFALSE;
}

miBoolean ScriptedServices::sampleLight(miColor* color, miVector* direction, miScalar* dotNL, miState* state,
                                        miTag light, miInteger* samples) {
    return sampleScriptedLight(tracing_, color, direction, dotNL, state, light, samples);
}

const std::vector<miTag>& ScriptedServices::lightList(const miState* state) {
    (void)state;
    // The state is ignored, so all instances share one list.
    return tracing_.lightList();
}

const std::vector<miTag>& ScriptedServices::exclusiveLightList(const miState* state) {
    (void)state;
    return tracing_.exclusiveLightList();
}

miBoolean ScriptedServices::triangleVectors(miState* state, int which, miVector** a, miVector** b,
                                            miVector** c) {
    (void)state;
    std::array<miVector, 3>* vectors = tracing_.triangleVectors(static_cast<char>(which));
    // On failure none of the three outputs is written. On success they point into the stored
    // array, so a write through them changes what later calls see.
    if (vectors == nullptr || a == nullptr || b == nullptr || c == nullptr) {
        return miFALSE;
    }
    *a = &(*vectors)[0];
    *b = &(*vectors)[1];
    *c = &(*vectors)[2];
    return miTRUE;
}

miBoolean ScriptedServices::query(miInteger code, miState* state, miTag tag, void* result) {
    // Tests whether an answer was set, not its value: a scripted miFALSE is returned here and does
    // not fall through to behind_.
    if (const std::optional<miBoolean> set = queries_.answer(code, result)) {
        return *set;
    }
    return behind_.query(code, state, tag, result);
}

void ScriptedServices::evaluateValue(miTag value, const std::vector<unsigned char>& bytes, void* result,
                                     size_t size, miState* state) {
    // The bytes must be in `result` before the script runs, since the script may read them or
    // change just a part.
    behind_.evaluateValue(value, bytes, result, size, state);
    // `find` returns a copy made under its lock, so a running script may itself set or clear
    // scripts without deadlock.
    if (const EvaluationScript script = evaluations_.find(value)) {
        script(result, size, state);
    }
}

miColor ScriptedServices::averageRadiance(miState* state, miUchar face, const void* options) {
    (void)state;
    answers_.recordRadianceCall(face, options);
    return answers_.averageRadiance;
}

miColor ScriptedServices::irradiance(miState* state) {
    (void)state;
    return answers_.irradiance;
}

miScalar ScriptedServices::ambientOcclusion(miState* state, const miAmbientOcclusionOptions* options,
                                            miVector* direction) {
    // A call without options keeps the record of the previous call that had them.
    if (options != nullptr) {
        answers_.recordOcclusionOptions(*options);
    }
    // The scripted direction goes first, then the state's normal, then a zero vector when there is
    // no state.
    if (direction != nullptr) {
        *direction = answers_.occlusionDirection.value_or(state != nullptr ? state->normal : miVector{});
    }
    return answers_.occlusion;
}

miBoolean ScriptedServices::lookupColorTexture(miColor* color, miState* state, miTag texture,
                                               miVector* coord) {
    (void)state;
    (void)texture;
    (void)coord;
    // A texture that is not found leaves the caller's colour unchanged.
    if (color == nullptr || !answers_.textureFound) {
        return miFALSE;
    }
    *color = answers_.textureColor;
    return miTRUE;
}

miScalar ScriptedServices::lightProfile(miState* state, miTag profile, miBoolean interpolate) {
    (void)state;
    (void)profile;
    (void)interpolate;
    return answers_.lightProfile;
}

void ScriptedServices::flushCache(miState* state) {
    (void)state;
    ++answers_.cacheFlushes;
}

} // namespace vorn::test
