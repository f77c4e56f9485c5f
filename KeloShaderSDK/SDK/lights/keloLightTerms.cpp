/*
 * Turns a light's geometry and parameters into the values a light shader passes on: texture
 * coordinates, decayed intensity, scaled colour and material description. Only lightSpacePoint
 * reads the state; the others work from their arguments alone.
 */
#include "lights/keloLightTerms.h"

#include "vorn/mi_shader_api.h"

#include <cmath>

namespace kelo {

miVector lightSpacePoint(miState* state, const miVector& point) {
    miVector p{};
    mi_point_to_light(state, &p, &point);
    return p;
}

miVector azimuthTextureCoordinate(const miVector& p) {
    const miScalar h = std::hypot(p.x, p.z);
    const miScalar u = std::fabs(p.z) < lightNearZero ? 0.5f : std::atan2(p.x, p.z) / lightTwoPi + 0.5f;
    // The guard keeps p.y / h from dividing by zero on the y axis. For p = (1, 1, 0), h is 1 and v
    // is 0.25 + 0.5 = 0.75.
    const miScalar v = h < lightNearZero ? 0.5f : std::atan(p.y / h) / lightPi + 0.5f;
    return {u, v, p.z};
}

miScalar decayedIntensity(miScalar intensity, miInteger decayRate, miScalar distance) {
    // The negated test also returns a NaN distance's intensity unchanged. Intensity 8 at distance
    // 2 with rate 2 goes 8, 4, 2.
    if (!(distance > 1.0f) || decayRate < 1 || decayRate > 3) {
        return intensity;
    }
    for (miInteger k = 0; k < decayRate; ++k) {
        intensity /= distance;
    }
    return intensity;
}

miColor scaledColour(const miColor& colour, miScalar factor) {
    return {colour.r * factor, colour.g * factor, colour.b * factor, colour.a};
}

void describeLight(LightData& light, bool ambient, miInteger emitDiffuse, miInteger emitSpecular,
                   AreaLightData* area) {
    light.isAmbient = ambient ? 1 : 0;
    light.emitDiffuse = emitDiffuse;
    light.emitSpecular = emitSpecular;
    light.areaData = area;
}

} // namespace kelo
