// The loaded scene's answers to the renderer's tracing and light-sampling
// entry points. The host's services ask tracesScene() per call: a state whose
// render context belongs to a render thread traces the scene.
#pragma once

#include "render_thread.h"
#include "vorn/mi_state.h"

#include <vector>

namespace vorn::host {

bool tracesScene(const miState* state);

// A secondary ray of the given type from the state's point along `direction`;
// the steps raise the child's trace levels. Beyond the options' depth limits
// (or with ray tracing off, for reflection and refraction) nothing is traced.
miBoolean traceSceneRay(miColor* result, miState* state, miInteger rayType, const miVector& direction,
                        miInteger reflectionStep, miInteger refractionStep);
// An eye ray from `origin` (a lens shader's); the state takes the hit's instance and distance.
miBoolean traceSceneEye(miColor* result, miState* state, const miVector& origin, const miVector& direction);
// The state's environment shader (else the camera's) along the direction, on a type-6 child.
miBoolean traceSceneEnvironment(miColor* result, miState* state, const miVector& direction);

// Shadow rays from a light state (the shaded point towards the light).
miBoolean traceSceneShadow(miColor* result, miState* state);
miBoolean traceSceneShadowSegment(miColor* result, miState* state);

miBoolean sampleSceneLight(miColor* color, miVector* direction, miScalar* dotNL, miState* state, miTag light,
                           miInteger* samples);
// The light instances of the state's object instance (every light without one).
const std::vector<miTag>& sceneLightList(const miState* state);
// The hit triangle's vertex positions ('p', object space) or texture vectors ('t').
miBoolean sceneTriangleVectors(miState* state, int which, miVector** a, miVector** b, miVector** c);

} // namespace vorn::host
