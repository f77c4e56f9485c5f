// Colour management for the image plane: a colour transform found by name in
// the colour-management library's cache and finalised once per shader
// instance, applied to one colour per call, released at instance exit.
#pragma once

#include "vorn/mi_shader_api.h"

#include <tintaris/tintaris.h>

class KeloColorTransformCache {
  public:
    // Looks the transform named by the string-tag parameter up and finalises it
    // for single RGBA float pixels. A missing or empty name leaves `transform`
    // untouched (no transform) and succeeds; a failure is reported and leaves
    // it untouched too.
    static bool initTransform(miState* state, const miTag* name, tintaris::TransformPtr*& transform);
    // Applies the transform to the colour in place; a null transform leaves it
    // unchanged. On failure the colour keeps its value and false is returned.
    static bool renderTransform(miState* state, miColor& color, const tintaris::TransformPtr* transform);
    static bool releaseTransform(tintaris::TransformPtr* transform);
};
