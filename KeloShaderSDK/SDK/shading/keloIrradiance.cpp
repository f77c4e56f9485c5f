/*
 * Computes the indirect diffuse light of a surface: incoming light times the diffuse colour, its
 * strength and a tint. The incoming light comes from a connected input if there is one, otherwise
 * from the renderer's average radiance. Before gathering, the ray weight in the base state is
 * lowered by the surface's colour and transparency, and its largest channel decides whether to
 * gather at all and with how many rays.
 */
#include "kelo/keloIrradiance.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloColorMath.h"
#include "foundation/keloParameters.h"
#include "foundation/keloSavedValue.h"
#include "shading/keloObjectIrradianceOptions.h"
#include "shading/keloSecondaryRayColor.h"

#include <algorithm>
#include <cmath>

using kelo::operator*;
using kelo::operator-;

namespace {

constexpr miColor black{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr miUchar frontFace = 'f';

// Gathering rays for the importance between the cut-offs; at least one.
miInteger scaledRayCount(miInteger rays, miScalar weight, const VornBaseState& base) {
    // Places the weight between the cut-offs: with 0.25 and 0.75, a weight of 0.5 gives the
    // fraction 0.5, so 100 rays become 50.
    const double fraction = (static_cast<double>(weight) - base.importanceLow) /
                            (static_cast<double>(base.importanceHigh) - base.importanceLow);
    const double scaled = std::trunc(fraction * rays);
    return scaled < 1.0 ? 1 : static_cast<miInteger>(std::min<double>(scaled, rays));
}

// Sets the importance-scaled ray count in the record and lowers the ray weight
// by the number of rays gathered.
void prepareGathering(IrradianceOptions& options, const miOptions& renderOptions, VornBaseState& base,
                      miScalar weight) {
    if (base.importanceHigh > weight) {
        // Without options of the object's own, the record is first filled from the render options.
        // An empty record would not be passed on, and the reduced count would be lost.
        if (options.size < 1) {
            options = kelo::irradianceOptionsFromRenderer(renderOptions);
        }
        options.finalGatherRays = scaledRayCount(options.finalGatherRays, weight, base);
    }
    // The record is still empty when the importance is high enough and the object has no options;
    // the render options' count then applies.
    const miInteger rays = options.size < 1 ? renderOptions.fgRays : options.finalGatherRays;
    kelo::scaleRgb(base.rayWeight, 1.0f / static_cast<miScalar>(std::max(rays, miInteger{1})));
}

// The renderer's average radiance seen from the front face.
miColor gatheredRadiance(miState* state, VornBaseState& base, const miColor& transparency, const miColor& w,
                         float glowIntensity) {
    // Taken before the weight is changed, so that the lowered weight applies only to this
    // gathering.
    const kelo::SavedValue<miColor> savedWeight(base.rayWeight);
    kelo::scaleRgb(base.rayWeight, (white - transparency) * w);
    if (glowIntensity > 1.0f) {
        kelo::scaleRgb(base.rayWeight, glowIntensity);
    }
    const miScalar m = kelo::rgbMax(base.rayWeight);
    // A contribution below the lower cut-off is not worth tracing and counts as black.
    if (base.importanceLow > m) {
        return black;
    }
    IrradianceOptions options;
    getObjectUserData(&options, state);
    if (state->options != nullptr && state->options->finalGather != 0) {
        prepareGathering(options, *state->options, base, m);
    }
    return mi_compute_avg_radiance(state, frontFace, options.size > 0 ? &options : nullptr);
}

} // namespace

void compute_irradiance(miColor* result, const miColor* indirectTint, float diffuse,
                        const miColor* diffuseColor, const miColor* transparency, float glowIntensity,
                        const miColor* indirectInput, miState* state) {
    if (result == nullptr) {
        return;
    }
    *result = black;
    const miColor tint = kelo::readParameterOr(state, indirectTint, black);
    miColor w = (diffuseColor != nullptr ? *diffuseColor : black) * diffuse;
    kelo::scaleRgb(w, tint);
    // If the weight would remove the light anyway, the costly gathering is skipped and the result
    // stays black.
    if (kelo::rgbBelowZeroLimit(w) || state == nullptr) {
        return;
    }
    miColor light = black;
    if (indirectInput != nullptr && kelo::isParameterConnected(state, indirectInput)) {
        light = kelo::readParameter(state, *indirectInput);
    } else if (VornBaseState* base = kelo::fetchVornBaseState(state)) {
        light =
            gatheredRadiance(state, *base, transparency != nullptr ? *transparency : black, w, glowIntensity);
    }
    // Only the colour channels are written; alpha keeps the 0 set at the start.
    result->r = light.r * w.r;
    result->g = light.g * w.g;
    result->b = light.b * w.b;
}
