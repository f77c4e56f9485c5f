#include "kelo/keloShadingModels.h"
#include "shading/keloBlinnLobe.h"

#include "foundation/keloVectorMath.h"
#include "kelo/keloAreaLightTerms.h"
#include "kelo/keloConstants.h"
#include "shading/keloHighlightForRay.h"

#include <cmath>

using kelo::operator-;
using kelo::operator*;
using kelo::highlightForRay;

namespace {

// Phong highlights below exp(-10) are held at about that value.
constexpr miScalar phongExponentFloor = -10.0f;
constexpr miScalar phongFloor = 4.54e-5f;
// Keeps the focus exponent focus / (1.00001 - focus) finite.
constexpr miScalar focusOffset = 1.00001f;

// How closely the light lines up with the view direction, in [-1, 1].
miScalar viewAlignment(miState* state, const miVector* L, const miVector* areaQuad) {
    miScalar c = 0.0f;
    if (areaQuad != nullptr) {
        c = arealight_lambertian_reflect(&state->point, &state->dir, areaQuad);
    } else if (L != nullptr) {
        c = kelo::dot(state->dir, *L);
    }
    return kelo::clamp(c, -1.0f, 1.0f);
}

} // namespace

miScalar compute_lambert_translucence(miState* state, miScalar dotNL, const miVector* L,
                                      miScalar translucence, miScalar focus, miScalar depth,
                                      const miVector* areaQuad) {
    const miScalar a = TRANSLUCENCE_ANGLE_FAC * depth;
    if (state == nullptr || a >= dotNL) {
        return 0.0f;
    }
    miScalar w = translucence;
    // A focus at or above 1 is taken as 1; a zero or NaN focus leaves the term
    // out, and so does a negative focus where its power of zero is infinite.
    if (focus > 0.0f || focus < 0.0f) {
        const miScalar f = std::fmin(focus, 1.0f);
        const miScalar c = viewAlignment(state, L, areaQuad);
        const miScalar term = std::pow((c + 1.0f) * 0.5f, f / (focusOffset - f));
        w = std::isfinite(term) ? translucence * term : translucence;
    }
    const miScalar band = std::fmin(TRANSLUCENCE_FADE - a, 1.0f);
    if (dotNL < a + band) {
        return w * (dotNL - a) / band;
    }
    return w;
}

miScalar compute_phong_specular(const miVector* L, miScalar power, miScalar nonEyeFactor, const miVector* R,
                                miState* state) {
    if (L == nullptr || R == nullptr) {
        return 0.0f;
    }
    const miScalar mirrorLength = kelo::length(*R);
    if (!(mirrorLength > 0.0f)) {
        return 0.0f;
    }
    const miScalar c = kelo::dot(*L, *R) / mirrorLength;
    if (!(c > 0.0f)) {
        return 0.0f;
    }
    const miScalar e = power * std::log(c);
    const miScalar s = e < phongExponentFloor ? phongFloor : std::exp(e);
    return highlightForRay(s, nonEyeFactor, state);
}

miScalar compute_blinn_specular(miScalar dotNL, miScalar dotNV, const miVector* L, miScalar eccentricity,
                                miScalar rollOff, miScalar nonEyeFactor, const miVector* N, miState* state) {
    if (L == nullptr || N == nullptr || state == nullptr) {
        return 0.0f;
    }
    const kelo::BlinnLobe lobe = kelo::blinnLobe(dotNL, dotNV, *L, eccentricity, *N, *state);
    const miScalar x = (1.0f - lobe.VH) * (1.0f - lobe.VH) * (1.0f - lobe.VH);
    const miScalar F = (1.0f - x) * rollOff + x;
    // Grazing views (dotNV 0) and eccentricity 0 facing the light (0 / 0 in D)
    // give no finite highlight, and none is returned.
    return highlightForRay(F * lobe.value, nonEyeFactor, state);
}

miScalar compute_hairtubeshader_specular(miScalar power, const miVector* L, const miVector* D,
                                         const miVector* T) {
    if (L == nullptr || D == nullptr || T == nullptr) {
        return 0.0f;
    }
    // Unit vectors keep x within [0, 1]; longer ones would make the base negative.
    const miScalar x = kelo::clamp(std::fabs(kelo::dot(*T, *L) - kelo::dot(*T, *D)) * 0.5f, 0.0f, 1.0f);
    return std::pow((2.0f * x - 3.0f) * x * x + 1.0f, power);
}

namespace kelo {

BlinnLobe blinnLobe(miScalar dotNL, miScalar dotNV, const miVector& L, miScalar eccentricity,
                    const miVector& N, const miState& state) {
    const miVector H = kelo::normalised(L - state.dir);
    const miScalar VH = -kelo::dot(state.dir, H);
    const miScalar NH = kelo::dot(H, N);

    miScalar k = eccentricity * eccentricity - 1.0f;
    if (std::fabs(k) < VORN_EPS) {
        k = VORN_EPS;
    }
    const miScalar c = 1.0f / k;
    const miScalar D = (c + 1.0f) / (NH * NH + c);

    const miScalar g = 2.0f * NH;
    const miScalar m = std::fmin(dotNL, dotNV);
    const miScalar G = VH > g * m ? g * m / (VH * dotNV) : 1.0f / dotNV;
    return {G * D * D, VH};
}

} // namespace kelo
