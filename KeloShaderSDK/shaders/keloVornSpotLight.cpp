// The spot light: a point light shining into a cone about light-space -z, with
// a penumbra, dropoff, barn doors, decay regions, distance decay, and the
// intensity the host's light fog sees along its ray.
#include "shaders/keloVornSpotLight.h"
#include "foundation/keloParameters.h"
#include "foundation/keloVectorMath.h"
#include "framework/keloUtilities.h"
#include "kelo/keloConstants.h"
#include "lights/keloLightFrame.h"
#include "lights/keloLightTerms.h"
#include "lights/keloLocalLight.h"

#include <algorithm>
#include <cmath>

namespace {

using kelo::lightNearZero;
using kelo::operator*;
using kelo::operator-;
using kelo::readParameter;

// The cone's axis in internal space and the cosines of its edges: lit inside
// the outer cosine, at full intensity inside the inner one (0: no ramp).
struct SpotCone {
    miVector axis;
    miScalar penumbra;
    miScalar cosOuter;
    miScalar cosInner;
};

SpotCone spotCone(miState* state, const SpotLightParameters& paras, miScalar half) {
    const miVector down{0.0f, 0.0f, -1.0f};
    SpotCone cone{};
    mi_vector_from_light(state, &cone.axis, &down);
    cone.axis = kelo::normalised(cone.axis);
    cone.penumbra = readParameter(state, paras.penumbraAngle);
    cone.cosOuter = std::cos(cone.penumbra > 0.0f ? half + cone.penumbra : half);
    cone.cosInner = std::fabs(cone.penumbra) < lightNearZero ? 0.0f
                    : cone.penumbra < 0.0f                   ? std::cos(half + cone.penumbra)
                                                             : std::cos(half);
    return cone;
}

// The projection of light-space point p through the cone: the axis at
// (0.5, 0.5), the cone's edge at 0 and 1.
miVector spotTextureCoordinate(const miVector& p, miScalar half) {
    miScalar x = 1.0f;
    miScalar y = 1.0f;
    if (std::fabs(std::fmod(half, kelo::lightPi)) >= lightNearZero) {
        x = p.x / std::tan(half);
        y = p.y / std::tan(half);
    }
    if (std::fabs(p.z) >= lightNearZero) {
        x /= p.z;
        y /= p.z;
    }
    return {(x + 1.0f) * 0.5f, (y + 1.0f) * 0.5f, p.z};
}

struct DecayRegions {
    miScalar start[3];
    miScalar end[3];
};

DecayRegions decayRegions(miState* state, const SpotLightParameters& paras) {
    return {{readParameter(state, paras.startDistance1), readParameter(state, paras.startDistance2),
             readParameter(state, paras.startDistance3)},
            {readParameter(state, paras.endDistance1), readParameter(state, paras.endDistance2),
             readParameter(state, paras.endDistance3)}};
}

// Lit only inside one of the three ordered regions.
bool outsideDecayRegions(const DecayRegions& r, miScalar d) {
    return d < r.start[0] || (r.end[0] < d && d < r.start[1]) || (r.end[1] < d && d < r.start[2]) ||
           d > r.end[2];
}

// The share of the span [lo, hi] that the regions cover.
miScalar decayRegionShare(const DecayRegions& r, miScalar lo, miScalar hi) {
    if (hi - lo == 0.0f) {
        return 1.0f;
    }
    miScalar overlap = 0.0f;
    for (int k = 0; k < 3; ++k) {
        if (r.start[k] <= hi && r.end[k] >= lo) {
            overlap += std::min(hi, r.end[k]) - std::max(r.start[k], lo);
        }
    }
    return overlap / (hi - lo);
}

// The linear ramp from `edge` (0) to `full` (1) at x; 1 where the two meet.
miScalar ramp(miScalar x, miScalar edge, miScalar full) {
    return full != edge ? (x - edge) / (full - edge) : 1.0f;
}

struct BarnDoors {
    miScalar left, right, top, bottom;
};

// The doors' sines, widened by q.
BarnDoors doorLimits(const BarnDoors& doors, miScalar q) {
    return {std::sin(doors.left + q), std::sin(doors.right + q), std::sin(doors.top + q),
            std::sin(doors.bottom + q)};
}

// The factor of the barn doors and the cone for direction cosine c; false
// where the doors or the cone shut the light out.
bool barnDoorFactor(miState* state, const SpotLightParameters& paras, const SpotCone& cone, miScalar c,
                    miScalar& factor) {
    const BarnDoors doors{readParameter(state, paras.leftBarnDoor), readParameter(state, paras.rightBarnDoor),
                          readParameter(state, paras.topBarnDoor),
                          readParameter(state, paras.bottomBarnDoor)};
    const BarnDoors outer = doorLimits(doors, std::max(cone.penumbra, 0.0f));
    const miVector lightX{1.0f, 0.0f, 0.0f};
    const miVector lightY{0.0f, 1.0f, 0.0f};
    miVector X{}, Y{};
    mi_vector_from_light(state, &X, &lightX);
    mi_vector_from_light(state, &Y, &lightY);
    const miVector offAxis = state->dir - cone.axis * c;
    const miScalar lengthX = kelo::length(X);
    const miScalar lengthY = kelo::length(Y);
    const miScalar px = lengthX > 0.0f ? kelo::dot(offAxis, X) / lengthX : 0.0f;
    const miScalar py = lengthY > 0.0f ? kelo::dot(offAxis, Y) / lengthY : 0.0f;
    if (!(-outer.left <= px && px <= outer.right && -outer.bottom <= py && py <= outer.top &&
          c >= cone.cosOuter)) {
        return false;
    }
    factor = 1.0f;
    if (cone.cosInner == 0.0f) {
        return true;
    }
    const BarnDoors inner = doorLimits(doors, std::min(cone.penumbra, 0.0f));
    if (cone.cosInner > c) {
        factor *= ramp(c, cone.cosOuter, cone.cosInner);
    }
    if (px >= inner.right) {
        factor *= ramp(px, outer.right, inner.right);
    }
    if (px <= -inner.left) {
        factor *= ramp(px, -outer.left, -inner.left);
    }
    if (py >= inner.top) {
        factor *= ramp(py, outer.top, inner.top);
    }
    if (py <= -inner.bottom) {
        factor *= ramp(py, -outer.bottom, -inner.bottom);
    }
    return true;
}

// The cone's factor for direction cosine c; false outside the cone (and for a
// cone angle that is not a number).
bool coneFactor(const SpotCone& cone, miScalar c, miScalar& factor) {
    if (!(c >= cone.cosOuter)) {
        return false;
    }
    factor = cone.cosInner > c ? ramp(c, cone.cosOuter, cone.cosInner) : 1.0f;
    return true;
}

// The intensity of an ordinary light sample; false where the point is dark.
bool sampleIntensity(miState* state, const SpotLightParameters& paras, const SpotCone& cone,
                     miScalar& intensity) {
    const miScalar d = static_cast<miScalar>(state->dist);
    if (readParameter(state, paras.useDecayRegions) && outsideDecayRegions(decayRegions(state, paras), d)) {
        return false;
    }
    const miScalar c = kelo::dot(cone.axis, state->dir);
    miScalar factor = 1.0f;
    const bool lit = readParameter(state, paras.barnDoors) ? barnDoorFactor(state, paras, cone, c, factor)
                                                           : coneFactor(cone, c, factor);
    if (!lit) {
        return false;
    }
    intensity *= factor;
    const miScalar dropoff = readParameter(state, paras.dropoff);
    if (dropoff != 0.0f) {
        // A cone wider than a half space reaches negative cosines, which a
        // fractional dropoff has no power of (and a negative one none of 0): no light there.
        const miScalar falloff = std::pow(c, dropoff);
        intensity *= std::isfinite(falloff) ? falloff : 0.0f;
    }
    intensity = kelo::decayedIntensity(intensity, readParameter(state, paras.decayRate), d);
    return true;
}

// The distance term of the light fog.
miScalar fogDecay(miInteger decayRate, miScalar m) {
    switch (decayRate) {
    case 0:
        return 2.0f;
    case 2:
        return m * m;
    case 3:
        return m * m * m;
    default:
        return m;
    }
}

miVector unitOrZero(const miVector& v, miScalar length) {
    return length < lightNearZero ? miVector{0.0f, 0.0f, 0.0f} : v * (1.0f / length);
}

// The intensity the host's light fog sees along its ray (the parent state's,
// from its origin to its point); false where the fog gets nothing: a cone that
// is closed, a spread of 0 or less, or no fog ray.
bool fogIntensity(miState* state, const SpotLightParameters& paras, const SpotCone& cone,
                  miScalar& intensity) {
    const miState* fog = state->parent;
    if (fog == nullptr || !(1.0f - cone.cosOuter > 0.0f)) {
        return false;
    }
    const miVector toA = fog->org - state->org;
    const miVector toB = fog->point - state->org;
    const miScalar la = kelo::length(toA);
    const miScalar lb = kelo::length(toB);
    miScalar f =
        (1.0f - kelo::dot(unitOrZero(toA, la), unitOrZero(toB, lb))) * 0.25f / (1.0f - cone.cosOuter);
    const miScalar spread = readParameter(state, paras.fogSpread);
    if (f < 0.0f || !(spread > 0.0f)) {
        return false;
    }
    f = std::min(f, 1.0f);
    const miScalar g = cone.cosOuter * 0.5f + 0.2f;
    const miScalar e = std::fabs(kelo::dot(cone.axis, fog->dir));
    const miScalar h = e < g || g >= 1.0f ? 0.0f : (e - g) * 2.0f * (1.0f - g);
    const miScalar dd = fogDecay(readParameter(state, paras.decayRate), std::min(la, lb));
    intensity *= (std::pow(f, 1.0f / spread) + h) * readParameter(state, paras.fogIntensity) / (dd + 1.0f);
    if (readParameter(state, paras.useDecayRegions)) {
        intensity *= decayRegionShare(decayRegions(state, paras), std::min(la, lb), std::max(la, lb));
    }
    return true;
}

bool spotLight(miColor* result, miState* state, const SpotLightParameters& paras) {
    kelo::LightFrame frame(state, "vorn_spotlight(): Internal state error.");
    if (!frame.ready()) {
        return false;
    }
    if (kelo::isBehindAreaLight(state)) {
        return frame.finishUnlitSide(*result);
    }
    const miScalar half = readParameter(state, paras.coneAngle) * 0.5f;
    frame.setTextureCoordinate(spotTextureCoordinate(kelo::lightSpacePoint(state, state->point), half));
    frame.beginParameterEvaluation();
    const SpotCone cone = spotCone(state, paras, half);
    miScalar intensity = readParameter(state, paras.common.intensity);
    const bool lit = (frame.base().flags & VORN_BIT_ENVLIGHTFOG) != 0
                         ? fogIntensity(state, paras, cone, intensity)
                         : sampleIntensity(state, paras, cone, intensity);
    if (!lit) {
        return false;
    }
    return kelo::finishLocalLight(frame, state, paras.common, intensity, {&paras.lightRadius, nullptr},
                                  *result);
}

} // namespace

KELO_SHADER_VERSION(keloVornSpotLight)

KELO_SHADER(keloVornSpotLight, miColor* result, miState* state, const SpotLightParameters* paras) {
    return result != nullptr && state != nullptr && paras != nullptr && spotLight(result, state, *paras)
               ? miTRUE
               : miFALSE;
}
