// The volume light: a light filling a box, sphere, cylinder or cone of light
// space (the unit box around its origin, the cone its lower half). Its colour
// comes from a colour ramp across the shape, faded towards the side of
// cylinders and cones by a penumbra ramp; it shines away from the centre,
// towards it or along the axis, and an arc about the axis can cut a wedge
// out of it. For the host's light fog it returns what it adds along the fog ray.
#include "shaders/keloVornVolumeLight.h"
#include "foundation/keloParameters.h"
#include "foundation/keloVectorMath.h"
#include "framework/keloUtilities.h"
#include "kelo/keloConstants.h"
#include "kelo/keloRamp.h"
#include "lights/keloLightFrame.h"
#include "lights/keloLightTerms.h"
#include "lights/keloSoftShadowSamplers.h"

#include <cmath>

namespace {

using kelo::lightNearZero;
using kelo::readParameter;
using kelo::operator*;
using kelo::operator+;
using kelo::operator-;

enum VolumeShape : miInteger { volumeBox = 0, volumeSphere = 1, volumeCylinder = 2, volumeCone = 3 };
enum VolumeDirection : miInteger { awayFromCentre = 0, towardsCentre = 1, alongAxis = 2 };

constexpr miVector up{0.0f, 1.0f, 0.0f};
constexpr miScalar degreesToRadians = 0.017453292f;

// The light's two ramps, built from its parameter arrays for one call and
// released whatever way the call ends.
class VolumeRamps {
  public:
    VolumeRamps(miState* state, const VolumeLightParameters& paras) {
        ramp_constructor(&colour, state, &paras.colorRamp, 1);
        ramp_constructor(&penumbra, state, &paras.penumbraRamp, 0);
    }
    ~VolumeRamps() {
        ramp_destructor(&colour);
        ramp_destructor(&penumbra);
    }
    VolumeRamps(const VolumeRamps&) = delete;
    VolumeRamps& operator=(const VolumeRamps&) = delete;

    miColor colourAt(miScalar t) const {
        miColor c{0.0f, 0.0f, 0.0f, 1.0f};
        ramp_get_interp_color(&colour, t, &c);
        return c;
    }
    miScalar penumbraAt(miScalar t) const { return ramp_get_interp_float(&penumbra, t); }

    Ramp colour{};
    Ramp penumbra{};
};

// Inside -1 < x, z < 1 and -1 < y < 1 (a cone: y < 0).
bool insideVolumeBounds(const miVector& p, miInteger shape) {
    const miScalar top = shape == volumeCone ? 0.0f : 1.0f;
    return p.x > -1.0f && p.x < 1.0f && p.y > -1.0f && p.y < top && p.z > -1.0f && p.z < 1.0f;
}

struct VolumeSample {
    miColor colour;
    miVector direction; // light space
};

struct VolumeShapeSettings {
    miScalar arc;
    miInteger shape;
    miInteger mode;
    miScalar coneEndRadius;
};

bool outside(VolumeSample& sample, const miVector& direction) {
    sample.colour = VORN_BLACK;
    sample.direction = direction;
    return false;
}

miVector awayFrom(const miVector& p, miInteger mode) {
    return mode == alongAxis ? up : kelo::normalised(-p);
}

// The colour and direction of the light at light-space point p; false where
// the arc or the shape leaves p out (black).
bool evaluateVolumeLightShape(const VolumeRamps& ramps, const miVector& p,
                              const VolumeShapeSettings& settings, VolumeSample& sample) {
    if (settings.arc == 0.0f ||
        (settings.arc != 360.0f && std::atan2(-p.x, -p.z) > (settings.arc - 180.0f) * degreesToRadians)) {
        return outside(sample, up);
    }
    const miVector beside{-p.x, 0.0f, -p.z};
    switch (settings.shape) {
    case volumeBox: {
        const auto falloff = [](miScalar v) {
            return std::cos((2.0f - std::fabs(v)) * kelo::lightPi) + 1.0f;
        };
        sample.direction = awayFrom(p, settings.mode);
        sample.colour = ramps.colourAt(falloff(p.x) * falloff(p.y) * falloff(p.z) * 0.125f);
        break;
    }
    case volumeSphere: {
        const miScalar r = kelo::length(p);
        const miVector direction = settings.mode == alongAxis || r < lightNearZero ? up : -p * (1.0f / r);
        if (r > 1.0f) {
            return outside(sample, direction);
        }
        sample.direction = direction;
        sample.colour = ramps.colourAt(1.0f - r);
        break;
    }
    case volumeCylinder: {
        const miScalar c = std::hypot(p.x, p.z);
        if (c > 1.0f) {
            return outside(sample, beside);
        }
        sample.direction = awayFrom(p, settings.mode);
        sample.colour = kelo::scaledColour(ramps.colourAt(1.0f - std::fabs(p.y)), ramps.penumbraAt(1.0f - c));
        break;
    }
    case volumeCone: {
        // A cone end radius that closes the cone (a divisor of 0 or less) lights nothing there.
        const miScalar radius = (p.y + 1.0f) * settings.coneEndRadius - p.y;
        const miScalar c = radius > 0.0f ? std::hypot(p.x, p.z) / radius : 2.0f;
        if (p.y > 0.0f || !(c <= 1.0f)) {
            return outside(sample, beside);
        }
        miScalar k = -p.y;
        sample.direction = up;
        if (settings.mode != alongAxis) {
            k = kelo::length(p);
            sample.direction = k > lightNearZero ? -p * (1.0f / k) : -p;
        }
        sample.colour = kelo::scaledColour(ramps.colourAt(1.0f - k), ramps.penumbraAt(1.0f - c));
        break;
    }
    default:
        return outside(sample, up);
    }
    if (settings.mode == towardsCentre) {
        sample.direction = -sample.direction;
    }
    return true;
}

miVector internalDirection(miState* state, const miVector& lightSpace) {
    miVector d{};
    mi_vector_from_light(state, &d, &lightSpace);
    return kelo::normalised(d);
}

// The light the fog ray of the parent state gathers at three points along it.
VolumeSample fogSample(miState* state, const VolumeRamps& ramps, const VolumeShapeSettings& settings,
                       miScalar fogIntensity) {
    VolumeSample gathered{{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (state->parent == nullptr) {
        return gathered;
    }
    const miVector a = kelo::lightSpacePoint(state, state->parent->org);
    const miVector b = kelo::lightSpacePoint(state, state->parent->point);
    const miVector m = (a + b) * 0.5f;
    const miVector q1 = (a + m) * 0.5f;
    const miVector q3 = (m + b) * 0.5f;
    for (const miVector& q : {q1, m, q3}) {
        VolumeSample sample{};
        if (insideVolumeBounds(q, settings.shape) && evaluateVolumeLightShape(ramps, q, settings, sample)) {
            gathered.colour = gathered.colour + sample.colour;
            gathered.direction = gathered.direction + sample.direction;
        }
    }
    const miScalar scale = kelo::length(q3 - q1) / 6.0f * fogIntensity;
    gathered.colour = {gathered.colour.r * scale, gathered.colour.g * scale, gathered.colour.b * scale, 0.0f};
    return gathered;
}

bool volumeLight(miColor* result, miState* state, const VolumeLightParameters& paras) {
    kelo::LightFrame frame(state, "vorn_volumelight(): Internal state error.");
    if (!frame.ready()) {
        return false;
    }
    const miVector p = kelo::lightSpacePoint(state, state->point);
    const miInteger shape = readParameter(state, paras.shape);
    if (!insideVolumeBounds(p, shape)) {
        return false;
    }
    frame.setTextureCoordinate(kelo::azimuthTextureCoordinate(p));
    frame.beginParameterEvaluation();
    const VolumeShapeSettings settings{readParameter(state, paras.arc), shape,
                                       readParameter(state, paras.lightDirection),
                                       readParameter(state, paras.coneEndRadius)};
    const CommonLightParameters& common = paras.common;
    miScalar intensity = readParameter(state, common.intensity);
    const VolumeRamps ramps(state, paras);
    VolumeSample sample{};
    miVector d{};
    if ((frame.base().flags & VORN_BIT_ENVLIGHTFOG) == 0) {
        if (evaluateVolumeLightShape(ramps, p, settings, sample)) {
            d = internalDirection(state, sample.direction);
        } else {
            intensity = 0.0f;
            d = sample.direction;
        }
    } else {
        sample = fogSample(state, ramps, settings, readParameter(state, paras.fogIntensity));
        d = internalDirection(state, sample.direction);
    }
    const miColor colour = readParameter(state, common.colour);
    *result = {sample.colour.r * intensity * colour.r, sample.colour.g * intensity * colour.g,
               sample.colour.b * intensity * colour.b, sample.colour.a};
    const bool alongTheAxis = settings.mode == alongAxis;
    kelo::LightShadowParameters shadow = kelo::lightShadowParameters(
        common, &common.useDepthMapShadows, alongTheAxis ? &paras.lightAngle : &paras.lightRadius,
        alongTheAxis ? kelo::traceSoftShadowAngle : kelo::traceSoftShadowDisc);
    shadow.castsShadows = intensity != 0.0f;
    frame.shadeShadows(*result, shadow, intensity);
    kelo::describeLight(frame.lightData(), readParameter(state, paras.emitAmbient) != miFALSE,
                        readParameter(state, common.emitDiffuse), readParameter(state, common.emitSpecular));
    // The light arrives along its own direction, not from the light's origin.
    state->dot_nd = kelo::dot(d, state->normal);
    state->dir = -d;
    return frame.finish();
}

} // namespace

KELO_SHADER_VERSION(keloVornVolumeLight)

KELO_SHADER(keloVornVolumeLight, miColor* result, miState* state, const VolumeLightParameters* paras) {
    return result != nullptr && state != nullptr && paras != nullptr && volumeLight(result, state, *paras)
               ? miTRUE
               : miFALSE;
}
