// One sample of a light in a material's light loop, with the light data the
// material reads. The library's lights fill LightData on every sample; a
// light of another library fills none of it, and would leave the default
// white as its unshadowed colour, so that a mode composing without shadows
// lit the image white while the passes took the light's own colour. Such a
// light's colour, shadowed only where it traced a shadow itself, stands for
// its unshadowed colour too.
#pragma once

#include "kelo/keloConstants.h"
#include "kelo/keloVornBaseState.h"
#include "vorn/mi_shader_api.h"

namespace kelo {

// Left in isAmbient (0 or 1 from every light of the library) while the
// renderer runs the light: still there afterwards, the light filled nothing.
inline constexpr miInteger lightDataUnfilled = -1;

inline bool sampleLight(miColor* colour, miVector* direction, miScalar* dotNL, miState* state, miTag light,
                        miInteger* samples, LightData& data) {
    data.isAmbient = lightDataUnfilled;
    const bool sampled = mi_sample_light(colour, direction, dotNL, state, light, samples) != miFALSE;
    if (data.isAmbient == lightDataUnfilled) {
        data.isAmbient = defaultLightDataArray.isAmbient;
        if (sampled) {
            data.unshadowedColour = *colour;
        }
    }
    return sampled;
}

} // namespace kelo
