// The anisotropic material's helper (the tangent frame, the viewer's
// direction in it and the surface statistics, per sample), its highlight and
// its reflection, which may take its weight from the reflectance model.
#pragma once

#include "kelo/keloCameraOrigin.h"
#include "kelo/keloSurfaceDerivatives.h"
#include "shaders/keloAnisotropicReflectance.h"
#include "shading/keloHighlightForRay.h"
#include "surface/keloDefaultComponents.h"
#include "surface/keloSpecularShaderHelper.h"

#include <cmath>

// Works out the frame and the surface statistics once, at construction, so the highlight and the
// reflection weight use the same values and read none of these parameters again.
template <typename P> class AnisotropicShaderHelper : public SpecularShaderHelper<P> {
  public:
    AnisotropicShaderHelper(miState* callState, const P* callParameters)
        : SpecularShaderHelper<P>(callState, callParameters), frame_(frameOf(callState, callParameters)),
          surface_(surfaceOf(callState, callParameters)) {}

    const kelo::AnisotropicFrame& frame() const { return frame_; }
    const kelo::AnisotropicSurface& surface() const { return surface_; }

  private:
    // The rotation parameter in degrees turns the frame by half as many.
    static constexpr miScalar rotationToRadians = 0.008726646f;

    static kelo::AnisotropicFrame frameOf(miState* state, const P* paras) {
        using namespace kelo;
        AnisotropicFrame f;
        // These derivatives are only the defaults; a connected tangent input replaces either one
        // below.
        get_derivs(state, &f.U, &f.V, DERIVS_INTERNAL, 0);
        f.U = normalised(connectedOr(state, paras->tangentU, f.U));
        f.V = normalised(connectedOr(state, paras->tangentV, f.V));
        const miScalar turn = readParameter(state, paras->rotation);
        if (turn != 0.0f) {
            const miScalar a = turn * rotationToRadians;
            // V's rotation needs U as it was before the turn, so it is kept here before f.U is
            // overwritten.
            const miVector U = f.U;
            f.U = normalised(U * std::cos(a) + f.V * std::sin(a));
            f.V = normalised(f.V * std::cos(a) - U * std::sin(a));
        }
        const miVector& N = state->normal;
        // The cross products make both axes perpendicular to N and to each other, which azimuth
        // relies on. A nonzero U decides the direction, and V then matters only through the
        // rotation above; V leads only when U is zero. For N = (0, 0, 1) and U = (1, 0, 0), V
        // becomes (0, 1, 0) and U stays as it is.
        if (f.U.x == 0.0f && f.U.y == 0.0f && f.U.z == 0.0f) {
            f.U = cross(f.V, N);
            f.V = cross(N, f.U);
        } else {
            f.V = cross(N, f.U);
            f.U = cross(f.V, N);
        }
        miVector origin{};
        origin_from_camera(state, &origin);
        // The viewer's direction is taken from the camera origin and not from the direction of the
        // current ray.
        const miVector E = normalised(origin - state->point);
        f.cosThetaR = clamp(dot(E, N), -1.0f, 1.0f);
        f.thetaR = std::acos(f.cosThetaR);
        // Subtracting the part along N leaves the tangent-plane direction whose azimuth is
        // measured. It needs the final U and V, so the frame must be complete by now.
        f.phiR = azimuth(normalised(E - N * f.cosThetaR), f.U, f.V);
        return f;
    }

    static kelo::AnisotropicSurface surfaceOf(miState* state, const P* paras) {
        const miScalar sigma = kelo::readParameter(state, paras->surfaceRoughness);
        const miScalar n = kelo::readParameter(state, paras->fresnelIndex);
        // The values must follow the member order of AnisotropicSurface. The formulas take
        // squares, so a roughness of 0.2 is stored as 0.04 and an index of 1.5 as 2.25.
        return {kelo::readParameter(state, paras->correlationLengthU),
                kelo::readParameter(state, paras->correlationLengthV), sigma * sigma, n * n};
    }

    // A tangent input's value when it is connected; the stored value is never read.
    static miVector connectedOr(miState* state, const miVector& parameter, const miVector& fallback) {
        // The connection test takes the parameter's address, so callers must pass the field of the
        // parameter block itself and not a copy.
        return kelo::isParameterConnected(state, &parameter) ? kelo::readParameter(state, parameter)
                                                             : fallback;
    }

    kelo::AnisotropicFrame frame_;
    kelo::AnisotropicSurface surface_;
};

template <typename P, typename Helper> class AnisotropicSpecularComponent {
  public:
    AnisotropicSpecularComponent(miState* state, const P* paras)
        : color_(kelo::readParameter(state, paras->specularColor)),
          factor_(kelo::readParameter(state, paras->reflectedSpecularFactor)) {}

    miColor* compute(miColor* out, miState* state, const P*, const Helper& helper, const miVector* L,
                     const miVector*, miScalar dotNL, const miVector* N) const {
        // The negated comparisons also catch NaN cosines. Requiring both cosines to be positive
        // keeps the divisor of the geometric term above 0.
        if (!(dotNL > 0.0f) || !(helper.frame().cosThetaR > 0.0f) || L == nullptr || N == nullptr) {
            *out = kelo::noComponent;
            return out;
        }
        // The model's value carries neither colour nor factor: highlightForRay receives the factor
        // along with the state, and the specular colour comes last.
        const miScalar v = kelo::anisotropicHighlight(dotNL, *L, *N, helper.frame(), helper.surface());
        return kelo::highlightComponent(out, kelo::highlightForRay(v, factor_, state), color_);
    }

  private:
    miColor color_;
    miScalar factor_;
};

// The model's weight towards the viewer, or the reflectivity as it stands.
struct AnisotropicReflectionWeight {
    template <typename P, typename Helper>
    static miScalar of(miState* state, const P* paras, const Helper& helper) {
        // With the switch at 0 the plain reflectivity is returned unclamped, and neither the frame
        // nor the surface statistics affect it.
        if (kelo::readParameter(state, paras->anisotropicReflectivity) == 0) {
            return kelo::readParameter(state, paras->reflectivity);
        }
        const kelo::AnisotropicFrame& f = helper.frame();
        // A viewer at or behind the horizon, or a NaN cosine, gets no reflection.
        if (!(f.cosThetaR > 0.0f)) {
            return 0.0f;
        }
        return kelo::anisotropicReflectionWeight(f.cosThetaR, f.phiR, f.thetaR, helper.surface());
    }
};

// Adds nothing of its own; it only hands the weight policy to the shared reflection component.
template <typename P, typename Helper>
class AnisotropicReflectionComponent
    : public SpecularReflectionByWeight<P, Helper, AnisotropicReflectionWeight> {};
