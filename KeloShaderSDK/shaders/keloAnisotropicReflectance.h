// An anisotropic reflectance model of a rough surface whose height statistics
// differ along two tangent directions U and V: a geometric term, shadowing
// built on the complementary error function, the exact Fresnel reflectance and
// a diffraction term at a wavelength of 0.55, as pure functions.
#pragma once

#include "vorn/mi_types.h"

namespace kelo {

// The surface's statistics: correlation lengths along U and V, the squared RMS
// height and the squared relative index of refraction.
struct AnisotropicSurface {
    miScalar tauU = 0.0f;
    miScalar tauV = 0.0f;
    miScalar sigma2 = 0.0f;
    miScalar n2 = 1.0f;
};

// The tangent frame and the viewer's direction in it.
struct AnisotropicFrame {
    miVector U{};
    miVector V{};
    miScalar cosThetaR = 0.0f; // the cosine between the normal and the viewer
    miScalar phiR = 0.0f;      // the viewer's azimuth from U, in [0, 2 pi)
    miScalar thetaR = 0.0f;
};

// The complementary error function to about 1e-7 (Abramowitz and Stegun 7.1.26), for x >= 0.
miScalar erfcApprox(miScalar x);

// The azimuth of the tangent-plane direction P from U towards V, in [0, 2 pi);
// pi / 2 for a zero frame.
miScalar azimuth(const miVector& P, const miVector& U, const miVector& V);

// The Fresnel reflectance of unpolarised light at incidence cosine c; NaN
// when the light cannot pass into a medium of lower index.
miScalar fresnelReflectance(miScalar c, miScalar n2);

// The highlight for light direction L (dotNL = N . L > 0) before the ray
// type's factor; 0 for a non-positive or undefined value and for a surface
// with a correlation length of 0.
miScalar anisotropicHighlight(miScalar dotNL, const miVector& L, const miVector& N,
                              const AnisotropicFrame& frame, const AnisotropicSurface& surface);

// The diffraction term for the directions (theta, phi) of the light (i) and
// the viewer (r).
miScalar anisotropicDiffraction(miScalar thetaI, miScalar phiI, miScalar thetaR, miScalar phiR,
                                const AnisotropicSurface& surface);

// The weight of a mirror reflection towards a viewer at (cosine c, phi,
// theta); 0 outside [0, pi / 2] and for a surface with a correlation length
// of 0.
miScalar anisotropicReflectionWeight(miScalar c, miScalar phi, miScalar theta,
                                     const AnisotropicSurface& surface);

} // namespace kelo
