// Scripted tracing and light sampling: traced rays, shadow rays and light
// samples take the answers a test queued in ScriptedTracing, and run the
// shaders those answers name on real child states of the host.
#pragma once

#include "scripted_tracing.h"
#include "vorn/mi_state.h"

namespace vorn::test {

// One traced ray of the given type along `direction`; `reflectionStep` and
// `refractionStep` raise the child's trace levels.
miBoolean traceScriptedRay(ScriptedTracing& tracing, miColor* result, miState* state, miInteger rayType,
                           const miVector& direction, miInteger reflectionStep, miInteger refractionStep);
// Runs the occluders' shadow shaders in order on a type-5 child state.
miBoolean traceScriptedShadow(const ScriptedTracing& tracing, miColor* result, miState* state);
// The next sample of the light, running its light shader on a type-4 child state when one is given.
miBoolean sampleScriptedLight(ScriptedTracing& tracing, miColor* color, miVector* direction, miScalar* dotNL,
                              miState* state, miTag light, miInteger* samples);

} // namespace vorn::test
