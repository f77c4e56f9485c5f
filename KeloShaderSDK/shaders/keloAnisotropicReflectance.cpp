/*
 * Evaluates how much light a rough surface with two correlation lengths sends to the viewer, for a
 * light direction and for a mirror reflection. The highlight turns the light direction into a
 * polar angle and an azimuth in the caller's frame, then multiplies shadowing, geometric, Fresnel
 * and diffraction factors. The reflection weight shares the Fresnel and slope formulas but has an
 * exponential loss in place of the diffraction term. Both first reject surfaces without usable
 * correlation lengths, and both turn a negative, infinite or NaN product into 0 at the end.
 */
#include "shaders/keloAnisotropicReflectance.h"

#include "foundation/keloVectorMath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr miScalar pi = 3.14159265358979f;
constexpr miScalar twoPi = 6.2831855f;
constexpr miScalar halfPi = 1.5707963267948966f;
constexpr miScalar waveNumber = 11.423973f;           // 2 pi / 0.55
constexpr miScalar inverseWavelength2 = 3.305785f;    // 1 / 0.55^2
constexpr miScalar reflectionWaveNumber = 22.847946f; // 4 pi / 0.55
// Above this g the diffraction series takes its closed form.
constexpr miScalar closedFormFrom = 20.0f;
// An exclusive cap, so m reaches 199 at most. With g no higher than 20 the weights fall below
// seriesWeightLimit before m = 50, and that limit ends the loop first.
constexpr int seriesTerms = 200;
constexpr miScalar seriesWeightLimit = 1e-7f;
// Near a zero tangent the cotangent takes this value.
constexpr miScalar tanLimit = 1e-5f;
constexpr miScalar largeCotangent = 1e7f;
// Keeps the geometric term finite at grazing light and view.
constexpr miScalar smallestCosineProduct = 1e-6f;

// A length of 0 divides the slope terms by 0; a negative one only changes
// signs in products that the formulas square or multiply out.
bool hasCorrelation(const kelo::AnisotropicSurface& s) {
    // An infinite length is refused too, because it would make the pi tau_u tau_v factor of the
    // diffraction term infinite.
    return s.tauU != 0.0f && s.tauV != 0.0f && std::isfinite(s.tauU) && std::isfinite(s.tauV);
}

miScalar cotangent(miScalar theta) {
    const miScalar t = std::tan(theta);
    return std::fabs(t) < tanLimit ? largeCotangent : 1.0f / t;
}

// sqrt(A / pi) tan theta exp(-cot^2 / A) - erfc(cot / sqrt(A)) for a
// direction at theta whose slope variance along its azimuth is A.
miScalar shadowingTerm(miScalar A, miScalar theta) {
    const miScalar cot = cotangent(theta);
    return std::sqrt(A / pi) * std::tan(theta) * std::exp(-cot * cot / A) -
           kelo::erfcApprox(cot / std::sqrt(A));
}

miScalar slopeTerms(miScalar phi, const kelo::AnisotropicSurface& s, miScalar sign) {
    // At phi = 0 only tauU counts: tauU = 0.5 gives 1 / 0.25 = 4, and with sigma2 = 0.01 the
    // caller's A is 4 * 0.01 * 4 = 0.16.
    const miScalar c = std::cos(phi);
    const miScalar n = std::sin(phi);
    return c * c / (s.tauU * s.tauU) + sign * n * n / (s.tauV * s.tauV);
}

bool inUpperQuadrant(miScalar theta) {
    // A NaN angle fails both comparisons and so counts as outside.
    return theta >= 0.0f && theta <= halfPi;
}

miScalar shadowing(miScalar thetaI, miScalar phiI, miScalar thetaR, miScalar phiR,
                   const kelo::AnisotropicSurface& s) {
    if (!inUpperQuadrant(thetaI) || !inUpperQuadrant(thetaR)) {
        return 0.0f;
    }
    const miScalar Ai = 4.0f * s.sigma2 * slopeTerms(phiI, s, 1.0f);
    const miScalar Ar = 4.0f * s.sigma2 * slopeTerms(phiR, s, 1.0f);
    return 1.0f / (1.0f + 0.5f * (shadowingTerm(Ai, thetaI) + shadowingTerm(Ar, thetaR)));
}

miScalar geometricTerm(miScalar thetaI, miScalar phiI, const kelo::AnisotropicFrame& f) {
    const miScalar cI = std::cos(thetaI);
    // In the mirror direction the whole term is 1. With both angles at 60 degrees and opposite
    // azimuths, q = (-0.75 + 0.25 + 1) / (0.5 + 0.5) = 0.5, and 0.25 / (0.5 * 0.5) = 1.
    const miScalar q =
        (std::cos(f.phiR - phiI) * std::sin(f.thetaR) * std::sin(thetaI) + f.cosThetaR * cI + 1.0f) /
        (f.cosThetaR + cI);
    return q * q / std::max(f.cosThetaR * cI, smallestCosineProduct);
}

// The Poisson-weighted sum over m of (pi tau_u tau_v / m) exp(E / m), the
// weights g^m e^-g / m! formed in logarithms.
miScalar diffractionSeries(miScalar g, miScalar E, miScalar area) {
    const int wholeG = static_cast<int>(g);
    miScalar sum = 0.0f;
    miScalar logWeight = -g;
    miScalar previous = 1.0f;
    // The weights rise until m is near g, so a small one may only mean that the peak lies ahead.
    // At g = 20 the first weight is 20 e^-20, about 4e-8 and already under the limit; the m <
    // wholeG condition keeps the loop going past it.
    for (int m = 1; (m < seriesTerms && previous > seriesWeightLimit) || m < wholeG; ++m) {
        const miScalar fm = static_cast<miScalar>(m);
        logWeight += std::log(g / fm);
        previous = std::exp(logWeight);
        sum += previous * (area / fm) * std::exp(E / fm);
    }
    return sum;
}

} // namespace

namespace kelo {

miScalar erfcApprox(miScalar x) {
    const miScalar t = 1.0f / (1.0f + 0.3275911f * x);
    return t * (0.2548296f + t * (-0.28449672f + t * (1.4214138f + t * (-1.4531521f + t * 1.0614054f)))) *
           std::exp(-x * x);
}

miScalar azimuth(const miVector& P, const miVector& U, const miVector& V) {
    // acos covers only [0, pi], so the side of V picks the half turn: P = -V gives pi / 2 here and
    // 3 pi / 2 below. The clamp stops a dot product rounded past 1 from becoming NaN.
    const miScalar phi = std::acos(clamp(dot(P, U), -1.0f, 1.0f));
    return dot(P, V) < 0.0f ? twoPi - phi : phi;
}

miScalar fresnelReflectance(miScalar c, miScalar n2) {
    // For c = 1 and n2 = 2.25, w is 1.5, r1 is 0.2 and r2 is -0.2, which gives 0.04. With n2 = 1,
    // w equals c and nothing is reflected.
    const miScalar w = std::sqrt(c * c + n2 - 1.0f);
    const miScalar r1 = (n2 * c - w) / (n2 * c + w);
    const miScalar r2 = (c - w) / (c + w);
    return (r1 * r1 + r2 * r2) * 0.5f;
}

miScalar anisotropicDiffraction(miScalar thetaI, miScalar phiI, miScalar thetaR, miScalar phiR,
                                const AnisotropicSurface& s) {
    const miScalar sinI = std::sin(thetaI);
    const miScalar sinR = std::sin(thetaR);
    const miScalar vx = -waveNumber * s.tauU * (std::cos(phiR) * sinR + std::cos(phiI) * sinI);
    const miScalar vy = -waveNumber * s.tauV * (std::sin(phiR) * sinR + std::sin(phiI) * sinI);
    // E is never positive. It is 0 in the mirror direction, where the sines of light and viewer
    // cancel along both axes, so the lobe peaks there and narrows as the correlation lengths grow.
    const miScalar E = -(vx * vx + vy * vy) / 4.0f;
    const miScalar k = waveNumber * (std::cos(thetaI) + std::cos(thetaR));
    const miScalar g = k * k * s.sigma2;
    const miScalar area = pi * s.tauU * s.tauV;
    // For large g the Poisson weights gather around m = g, so the closed form is the summand taken
    // at that one m.
    const miScalar D = g > closedFormFrom ? std::exp(E / g) * area / g : diffractionSeries(g, E, area);
    return D * inverseWavelength2;
}

miScalar anisotropicHighlight(miScalar dotNL, const miVector& L, const miVector& N,
                              const AnisotropicFrame& frame, const AnisotropicSurface& surface) {
    if (!hasCorrelation(surface)) {
        return 0.0f;
    }
    // Rounding can put the cosine just above 1, where acos would return NaN.
    const miScalar cI = std::min(dotNL, 1.0f);
    const miScalar thetaI = std::acos(cI);
    const miScalar phiI = azimuth(normalised(L - N * cI), frame.U, frame.V);
    const miScalar v = shadowing(thetaI, phiI, frame.thetaR, frame.phiR, surface) *
                       geometricTerm(thetaI, phiI, frame) * fresnelReflectance(cI, surface.n2) *
                       anisotropicDiffraction(thetaI, phiI, frame.thetaR, frame.phiR, surface);
    // A NaN Fresnel term (light that cannot enter) gives no highlight.
    return v > 0.0f && std::isfinite(v) ? v * cI : 0.0f;
}

miScalar anisotropicReflectionWeight(miScalar c, miScalar phi, miScalar theta,
                                     const AnisotropicSurface& surface) {
    if (!hasCorrelation(surface) || !inUpperQuadrant(theta)) {
        return 0.0f;
    }
    const miScalar A = 4.0f * surface.sigma2 * std::fabs(slopeTerms(phi, surface, -1.0f));
    const miScalar cot = cotangent(theta);
    const miScalar x = cot / std::sqrt(A);
    const miScalar S = 1.0f / (std::sqrt(A / pi) * std::tan(theta) * std::exp(-x * x) - erfcApprox(x) + 1.0f);
    const miScalar k = reflectionWaveNumber * c;
    // The exponential is e^-g for equal light and view angles, the m = 0 share that the
    // diffraction series leaves out by starting at 1. With sigma2 = 0 both S and the exponential
    // are 1, which leaves the Fresnel reflectance alone.
    const miScalar w = S * std::exp(-k * k * surface.sigma2) * fresnelReflectance(c, surface.n2);
    return w > 0.0f && std::isfinite(w) ? w : 0.0f;
}

} // namespace kelo
