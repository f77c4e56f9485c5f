#include "kelo/keloRamp.h"
#include "foundation/keloParameters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr miScalar tangentFactor = 0.2f;
constexpr miScalar slopeFloor = 0.00001f;
constexpr double pi = 3.14159265358979323846;

// Entries a lookup may use: a count outside 0..50 (a foreign or stale record)
// is held to that range.
miInteger usableCount(const Ramp& ramp) {
    return std::clamp(ramp.count, 0, RAMP_MAX_ENTRIES);
}

void storeEntryValue(Ramp& ramp, miInteger k, miState* state, const RampFloatEntry& entry) {
    ramp.value[k] = kelo::readParameter(state, entry.value);
}

void storeEntryValue(Ramp& ramp, miInteger k, miState* state, const RampColorEntry& entry) {
    ramp.color[k] = kelo::readParameter(state, entry.color);
}

// Reads the array's entries field by field through the parameter rule and
// answers how many were read: at most 50, and none beyond the parameter block.
template <typename Entry>
miInteger readEntries(Ramp& ramp, miState* state, const ParameterArray<Entry>& array) {
    const miInteger wanted = std::clamp(array.count, 0, RAMP_MAX_ENTRIES);
    for (miInteger k = 0; k < wanted; ++k) {
        const Entry* entry = kelo::parameterArrayElement(state, array, k);
        if (entry == nullptr) {
            return k;
        }
        ramp.position[k] = kelo::readParameter(state, entry->position);
        storeEntryValue(ramp, k, state, *entry);
        ramp.interpolation[k] = kelo::readParameter(state, entry->interpolation);
    }
    return wanted;
}

// Lower and upper neighbour of t, and for splines their outer neighbours.
struct Neighbours {
    miInteger lower = 0;
    miInteger upper = 0;
    miInteger outerLower = 0;
    miInteger outerUpper = 0;
};

// One scan in array order. For a t between positions: the entry with the
// greatest position below t and the one with the smallest above; outside the
// range both are the end entry. Ties go to the earlier entry.
Neighbours ramp_find_neighbours(const Ramp& ramp, miInteger count, miScalar t) {
    Neighbours n;
    miScalar lo = ramp.position[0];
    miScalar hi = ramp.position[0];
    for (miInteger k = 1; k < count; ++k) {
        const miScalar p = ramp.position[k];
        if (t > p) {
            if (p > lo || lo > t) {
                n.lower = k;
                lo = p;
            }
            if (p > hi) {
                n.upper = k;
                hi = p;
            }
        } else {
            if (hi > p || t > hi) {
                n.upper = k;
                hi = p;
            }
            if (lo > p) {
                n.lower = k;
                lo = p;
            }
        }
    }
    return n;
}

// The entries next below the lower neighbour and next above the upper one
// (the neighbours themselves when there are none).
void ramp_find_outer_neighbours(const Ramp& ramp, miInteger count, Neighbours& n) {
    n.outerLower = n.lower;
    n.outerUpper = n.upper;
    const miScalar a = ramp.position[n.lower];
    const miScalar b = ramp.position[n.upper];
    miScalar below = a;
    miScalar above = b;
    for (miInteger k = 0; k < count; ++k) {
        const miScalar p = ramp.position[k];
        if (a > p && (p > below || below == a)) {
            n.outerLower = k;
            below = p;
        }
        if (p > b && (above > p || above == b)) {
            n.outerUpper = k;
            above = p;
        }
    }
}

// Weight of the upper neighbour for the codes other than spline.
miScalar ramp_blend_weights(const Ramp& ramp, const Neighbours& n, miScalar t) {
    const miInteger code = ramp.interpolation[n.lower];
    const miScalar pl = ramp.position[n.lower];
    const miScalar pu = ramp.position[n.upper];
    if (code == RAMP_NONE || pl >= t) {
        return 0.0f;
    }
    if (t >= pu) {
        return 1.0f;
    }
    const miScalar s = (t - pl) / (pu - pl);
    if (code == RAMP_LINEAR) {
        return s;
    }
    if (code == RAMP_SMOOTH) {
        const auto angle = static_cast<miScalar>(pi * static_cast<double>(s + 1.0f));
        return 0.5f * std::cos(angle) + 0.5f;
    }
    return 0.0f;
}

// Positions of the four spline knots: outer lower, lower, upper, outer upper.
struct SplineKnots {
    miScalar p0, p1, p2, p3;
};

SplineKnots splineKnots(const Ramp& ramp, const Neighbours& n) {
    SplineKnots k{ramp.position[n.outerLower], ramp.position[n.lower], ramp.position[n.upper],
                  ramp.position[n.outerUpper]};
    const miScalar h = k.p2 - k.p1;
    if (k.p0 == k.p1) {
        k.p0 = k.p1 - h;
    }
    if (k.p3 == k.p2) {
        k.p3 = k.p2 + h;
    }
    return k;
}

// Cubic Hermite segment from (p1, y1) to (p2, y2) at t, strictly between p1
// and p2, with the slopes taken between the outer neighbours.
miScalar ramp_spline(const SplineKnots& k, miScalar y0, miScalar y1, miScalar y2, miScalar y3, miScalar t) {
    const miScalar h = k.p2 - k.p1;
    const miScalar e = std::max(tangentFactor * h, slopeFloor);
    const miScalar m1 = tangentFactor * (y2 - y0) * h / std::max(k.p2 - k.p0, slopeFloor) / e;
    const miScalar m2 = tangentFactor * (y3 - y1) * h / std::max(k.p3 - k.p1, slopeFloor) / e;
    const miScalar d = y2 - y1;
    const miScalar s = t - k.p1;
    const miScalar hh = h * h;
    if (hh * h < std::numeric_limits<miScalar>::min()) {
        // The powers of h would underflow and the coefficients divide by zero:
        // the same cubic over the normalised position s / h.
        const miScalar u = s / h;
        return ((((m1 + m2) * h - 2.0f * d) * u + (3.0f * d - (2.0f * m1 + m2) * h)) * u + m1 * h) * u + y1;
    }
    const miScalar c2 = (3.0f * d - 2.0f * m1 * h - m2 * h) / hh;
    const miScalar c3 = (m1 * h + m2 * h - 2.0f * d) / hh / h;
    return ((c3 * s + c2) * s + m1) * s + y1;
}

float entryChannel(const Ramp& ramp, miInteger k, int channel) {
    const miColor& c = ramp.color[k];
    return channel == 0 ? c.r : channel == 1 ? c.g : c.b;
}

void splineColor(const Ramp& ramp, miInteger count, Neighbours n, miScalar t, miColor& result) {
    if (ramp.position[n.lower] >= t) {
        result = ramp.color[n.lower];
        return;
    }
    if (t >= ramp.position[n.upper]) {
        result = ramp.color[n.upper];
        return;
    }
    ramp_find_outer_neighbours(ramp, count, n);
    const SplineKnots knots = splineKnots(ramp, n);
    miScalar* channels[3] = {&result.r, &result.g, &result.b};
    for (int c = 0; c < 3; ++c) {
        *channels[c] = ramp_spline(knots, entryChannel(ramp, n.outerLower, c), entryChannel(ramp, n.lower, c),
                                   entryChannel(ramp, n.upper, c), entryChannel(ramp, n.outerUpper, c), t);
    }
}

miScalar splineFloat(const Ramp& ramp, miInteger count, Neighbours n, miScalar t) {
    if (ramp.position[n.lower] >= t) {
        return ramp.value[n.lower];
    }
    if (t >= ramp.position[n.upper]) {
        return ramp.value[n.upper];
    }
    ramp_find_outer_neighbours(ramp, count, n);
    return ramp_spline(splineKnots(ramp, n), ramp.value[n.outerLower], ramp.value[n.lower],
                       ramp.value[n.upper], ramp.value[n.outerUpper], t);
}

} // namespace

void ramp_constructor(Ramp* ramp, miState* state, const void* array, miInteger isColor) {
    if (ramp == nullptr) {
        return;
    }
    ramp->isColor = isColor;
    if (array == nullptr) {
        ramp->count = 0;
    } else if (isColor != 0) {
        ramp->count = readEntries(*ramp, state, *static_cast<const ParameterArray<RampColorEntry>*>(array));
    } else {
        ramp->count = readEntries(*ramp, state, *static_cast<const ParameterArray<RampFloatEntry>*>(array));
    }
}

void ramp_destructor(Ramp* ramp) {
    if (ramp != nullptr) {
        ramp->count = 0;
    }
}

miScalar ramp_get_interp_float(const Ramp* ramp, miScalar t) {
    if (ramp == nullptr || ramp->isColor != 0 || usableCount(*ramp) == 0) {
        return 0.0f;
    }
    const miInteger count = usableCount(*ramp);
    const Neighbours n = ramp_find_neighbours(*ramp, count, t);
    if (ramp->interpolation[n.lower] == RAMP_SPLINE) {
        return splineFloat(*ramp, count, n, t);
    }
    const miScalar wu = ramp_blend_weights(*ramp, n, t);
    return wu * ramp->value[n.upper] + (1.0f - wu) * ramp->value[n.lower];
}

void ramp_get_interp_color(const Ramp* ramp, miScalar t, miColor* result) {
    if (result == nullptr) {
        return;
    }
    if (ramp == nullptr || ramp->isColor == 0 || usableCount(*ramp) == 0) {
        *result = miColor{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    const miInteger count = usableCount(*ramp);
    const Neighbours n = ramp_find_neighbours(*ramp, count, t);
    if (ramp->interpolation[n.lower] == RAMP_SPLINE) {
        splineColor(*ramp, count, n, t, *result);
        return;
    }
    const miScalar wu = ramp_blend_weights(*ramp, n, t);
    const miScalar wl = 1.0f - wu;
    const miColor& upper = ramp->color[n.upper];
    const miColor& lower = ramp->color[n.lower];
    result->r = wu * upper.r + wl * lower.r;
    result->g = wu * upper.g + wl * lower.g;
    result->b = wu * upper.b + wl * lower.b;
}
