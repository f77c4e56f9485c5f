/*
 * Converts colours between RGB and HSV, with hue, saturation and value held in the r, g and b
 * channels and alpha carried over. Hue runs from 0 to 1 for the full circle. Source and target may
 * be the same object, because each function reads a channel before overwriting it.
 */
#include "kelo/keloColorConversion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr miScalar greyThreshold = 1e-5f;

// The hue of a colour whose largest channel is v and whose spread is delta.
miScalar hueOf(const miColor& rgb, miScalar v, miScalar delta) {
    // The caller guarantees a non-zero delta, and v is an exact copy of one channel, so comparing
    // with == is sound. RGB (1, 0, 0.5) gives -0.5 / 6 = -0.083, which wraps to 0.917.
    miScalar h = 0.0f;
    if (rgb.r == v) {
        h = (rgb.g - rgb.b) / delta;
    } else if (rgb.g == v) {
        h = (rgb.b - rgb.r) / delta + 2.0f;
    } else {
        h = (rgb.r - rgb.g) / delta + 4.0f;
    }
    h /= 6.0f;
    return h < 0.0f ? h + 1.0f : h;
}

} // namespace

void hsv_to_rgb(const miColor* hsv, miColor* rgb) {
    if (hsv == nullptr || rgb == nullptr) {
        return;
    }
    const miScalar s = hsv->g;
    const miScalar v = hsv->b;
    rgb->a = hsv->a;
    if (s == 0.0f) {
        rgb->r = rgb->g = rgb->b = v;
        return;
    }
    miScalar h = hsv->r;
    if (h >= 1.0f) {
        h -= std::floor(h);
    }
    h *= 6.0f;
    // A negative, infinite or NaN hue names no sector.
    if (!(h >= 0.0f && h < 6.0f)) {
        // Alpha has already been written here, while r, g and b keep their earlier values.
        return;
    }
    // Hue 0.25 with s = 1 and v = 0.8 gives h = 1.5, so sector 1, f = 0.5 and RGB (0.4, 0.8, 0).
    const miScalar sector = std::floor(h);
    const miScalar f = h - sector;
    const miScalar p = (1.0f - s) * v;
    const miScalar q = (1.0f - s * f) * v;
    const miScalar t = (1.0f - (1.0f - f) * s) * v;
    const miColor bySector[6] = {{v, t, p, 0.0f}, {q, v, p, 0.0f}, {p, v, t, 0.0f},
                                 {p, q, v, 0.0f}, {t, p, v, 0.0f}, {v, p, q, 0.0f}};
    const miColor& chosen = bySector[static_cast<int>(sector)];
    rgb->r = chosen.r;
    rgb->g = chosen.g;
    rgb->b = chosen.b;
}

void rgb_to_hsv(const miColor* rgb, miColor* hsv) {
    if (rgb == nullptr || hsv == nullptr) {
        return;
    }
    const miScalar v = std::max({rgb->r, rgb->g, rgb->b});
    const miScalar delta = v - std::min({rgb->r, rgb->g, rgb->b});
    const miColor in = *rgb;
    hsv->a = in.a;
    hsv->b = v;
    if (delta > greyThreshold && v > greyThreshold) {
        hsv->g = delta / v;
        hsv->r = hueOf(in, v, delta);
    } else {
        hsv->r = 0.0f;
        hsv->g = 0.0f;
    }
}
