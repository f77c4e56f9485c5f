/*
 * Composites the samples of one ray front to back into colour, glow, matte and transparency, or
 * into transmittance alone for shadows. Enter samples add densities and leave samples add the same
 * densities negated, so once the samples are sorted by distance, running sums give the medium
 * between two neighbours. Each stretch is attenuated exponentially, while point samples multiply
 * the transmission directly. Enter and leave must carry matching values, or the sums do not
 * cancel. Apart from the single-step shortcut, integrateSamples and shadowTransmittance rewrite
 * and reorder the caller's array, so it serves for one call only.
 */
#include "volumes/keloVolumeIntegration.h"

#include "foundation/keloColorMath.h"
#include "kelo/keloVornBaseState.h"

#include <cmath>
#include <utility>

namespace kelo::volumes {

namespace {

// The floor that keeps logarithms and divisions finite, and also the tolerance when a matte is
// compared with the transparency.
constexpr miScalar smallest = 1e-5f;
// Gaps no longer than this are skipped, which covers samples at the same distance.
constexpr miScalar shortestSegment = 1e-5f;
// When all three colour channels let through less than this, the rest of the ray is ignored.
constexpr miScalar exhausted = 1e-4f;
// A step length below this stands for this, so that no density is infinite.
constexpr miScalar shortestStep = 1e-6f;

// A small generator of pivot positions, one per sort: render threads share no state.
class PivotSequence {
  public:
    // The lowest bit is forced on because the shifts and xors in next() would turn a zero state
    // into zeros for ever.
    explicit PivotSequence(unsigned long seed) : state_(static_cast<uint32_t>(seed) | 1u) {}
    unsigned long next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

  private:
    uint32_t state_;
};

// Moves a randomly picked pivot to its sorted place and returns that index, with nothing greater
// before it and nothing smaller after it. For distances 2, 3, 1 with pivot 2, the scans stop at 3
// and 1 and swap them, then the pivot changes places with the 1: the result is 1, 2, 3 and index
// 1.
long partition(VolumeSample* samples, long first, long last, PivotSequence& pivots) {
    const long pick = first + static_cast<long>(pivots.next() % static_cast<unsigned long>(last - first + 1));
    std::swap(samples[first], samples[pick]);
    const miScalar pivot = samples[first].t;
    long left = first + 1;
    long right = last;
    for (;;) {
        // Both scans also stop at values equal to the pivot, so a run of equal distances is split
        // between the two sides instead of piling up on one.
        while (left <= right && samples[left].t < pivot) {
            ++left;
        }
        while (left <= right && samples[right].t > pivot) {
            --right;
        }
        if (left >= right) {
            break;
        }
        std::swap(samples[left], samples[right]);
        ++left;
        --right;
    }
    // Here right is the last position whose distance is not above the pivot, so the swap puts a
    // valid element in front.
    std::swap(samples[first], samples[right]);
    return right;
}

bool hasNoMatte(const miColor& matte) {
    return matte.r == VORN_NO_MATTE;
}

bool allAbove(const miColor& c, miScalar limit) {
    return c.r > limit && c.g > limit && c.b > limit;
}

bool allBelow(const miColor& c, miScalar limit) {
    return c.r < limit && c.g < limit && c.b < limit;
}

miScalar perChannelClamp(miScalar x) {
    return clamp(x, smallest, 1.0f - smallest);
}

// The extinction that gives this transparency over the length: 0.5 over 2 units gives 0.693 / 2 =
// 0.347. The clamp keeps a fully opaque input finite, at about 11.5 / length.
miScalar density(miScalar transparency, miScalar length) {
    return -std::log(perChannelClamp(transparency)) / length;
}

miScalar stepLength(const VolumeSample& s) {
    return s.segmentLength > shortestStep ? s.segmentLength : shortestStep;
}

bool isLeave(miInteger kind) {
    return kind == VOLUME_ENGINE_LEAVE || kind == VOLUME_MATERIAL_LEAVE;
}

void negateRgb(miColor& c) {
    c.r = -c.r;
    c.g = -c.g;
    c.b = -c.b;
}

// Running sums kept at least `smallest` per channel.
void addAtLeast(miColor& sum, const miColor& c) {
    sum.r = max(sum.r + c.r, smallest);
    sum.g = max(sum.g + c.g, smallest);
    sum.b = max(sum.b + c.b, smallest);
}

void addRgb(miColor& sum, const miColor& c) {
    sum.r += c.r;
    sum.g += c.g;
    sum.b += c.b;
}

struct MatteFlags {
    bool noMatte = false;     // some sample has no matte
    bool opacityMatte = true; // every matte is one minus the transparency
};

// An engine sample's colour, glow and matte turned into densities over its step.
void convertEngineSample(VolumeSample& s, MatteFlags& flags) {
    const bool matteGiven = !hasNoMatte(s.matte);
    miColor m{0.0f, 0.0f, 0.0f, s.matte.a};
    bool consistent = false;
    if (!matteGiven) {
        flags.noMatte = true;
    } else {
        // A matte is a coverage, so one minus it acts like a transparency and can be compared with
        // the sample's own.
        m = miColor{1.0f - s.matte.r, 1.0f - s.matte.g, 1.0f - s.matte.b, s.matte.a};
        consistent = std::fabs(s.transparency.r - m.r) < smallest &&
                     std::fabs(s.transparency.g - m.g) < smallest &&
                     std::fabs(s.transparency.b - m.b) < smallest;
        flags.opacityMatte = flags.opacityMatte && consistent;
    }
    const miScalar length = stepLength(s);
    miScalar* transparency[3] = {&s.transparency.r, &s.transparency.g, &s.transparency.b};
    miScalar* colour[3] = {&s.color.r, &s.color.g, &s.color.b};
    miScalar* glow[3] = {&s.glow.r, &s.glow.g, &s.glow.b};
    miScalar* matte[3] = {&s.matte.r, &s.matte.g, &s.matte.b};
    const miScalar mattes[3] = {m.r, m.g, m.b};
    // Colour and glow arrive already multiplied by the step's opacity; dividing by it and
    // multiplying by the density lets them be summed with overlapping primitives. Colour 0.2 at
    // transparency 0.5 over length 2 becomes 0.2 / 0.5 * 0.347 = 0.139; the segment divides by
    // 0.347 again, giving 0.4, and the step's opacity of 0.5 returns 0.2. The clamp keeps the
    // divisor above zero for a fully clear step.
    for (int c = 0; c < 3; ++c) {
        const miScalar t = perChannelClamp(*transparency[c]);
        const miScalar x = density(t, length);
        *colour[c] = *colour[c] / (1.0f - t) * x;
        *glow[c] = *glow[c] / (1.0f - t) * x;
        // Once a sample without a matte has been seen, matte densities are no longer integrated,
        // so the value stored here has no effect on the result.
        if (flags.noMatte) {
            *matte[c] = matteGiven ? mattes[c] : 0.0f;
        } else if (consistent) {
            *matte[c] = x;
        } else {
            *matte[c] = -std::log(clamp(mattes[c], smallest, 1.0f)) / length;
        }
        *transparency[c] = x;
    }
}

// A point has no length, so its matte becomes a plain factor, one minus the coverage, and not a
// density.
void convertPoint(VolumeSample& s, MatteFlags& flags) {
    if (hasNoMatte(s.matte)) {
        flags.noMatte = true;
        s.matte = miColor{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    s.matte = miColor{1.0f - s.matte.r, 1.0f - s.matte.g, 1.0f - s.matte.b, s.matte.a};
    if (std::fabs(s.transparency.r - s.matte.r) >= smallest ||
        std::fabs(s.transparency.g - s.matte.g) >= smallest ||
        std::fabs(s.transparency.b - s.matte.b) >= smallest) {
        flags.opacityMatte = false;
    }
}

// Puts the samples into the form the sweep adds up, and learns from all of them whether mattes
// need integrating at all. This has to be known before the sweep starts, as the first segment
// already depends on it.
MatteFlags convertForIntegration(VolumeSample* samples, miUint count) {
    MatteFlags flags;
    for (miUint k = 0; k < count; ++k) {
        VolumeSample& s = samples[k];
        switch (s.kind) {
        case VOLUME_POINT:
            convertPoint(s, flags);
            // Points are not part of any running sum, so they skip the negation for leave samples.
            continue;
        case VOLUME_ENGINE_ENTER:
        case VOLUME_ENGINE_LEAVE:
            convertEngineSample(s, flags);
            break;
        default:
            // Samples of the material kinds already carry densities, so they are not converted;
            // their matte simply follows their transparency.
            s.matte = s.transparency;
            if (s.kind == VOLUME_MATERIAL_LEAVE) {
                s.weight = -s.weight;
            }
            break;
        }
        // Negated only after the conversion, since the logarithm needs the positive transparency.
        if (isLeave(s.kind)) {
            negateRgb(s.color);
            negateRgb(s.glow);
            negateRgb(s.matte);
            negateRgb(s.transparency);
        }
    }
    return flags;
}

// The primitives whose intervals are open, the most recently entered on top.
class OpenPrimitives {
  public:
    explicit OpenPrimitives(const VolumePrimitive** storage) : storage_(storage) {}
    // There is no bound check: the storage must have room for as many primitives as can be open at
    // once, at worst one for each enter sample.
    void enter(const VolumePrimitive* p) { storage_[size_++] = p; }
    // A leave with nothing open is ignored, as the unsigned size would otherwise wrap round.
    void leave() {
        if (size_ > 0) {
            --size_;
        }
    }
    const VolumePrimitive* top() const { return size_ > 0 ? storage_[size_ - 1] : nullptr; }
    bool empty() const { return size_ == 0; }

  private:
    const VolumePrimitive** storage_;
    miUint size_ = 0;
};

// The state of the walk along the ray: what has been accumulated so far, and the sums over the
// primitives open at the current distance. Engine and material colours are kept apart because they
// are normalised differently, the first by extinction and the second by weight.
struct Sweep {
    VolumeIntegral out;
    bool trackMatte = false;
    miColor engineColour{}, engineGlow{}, materialColour{}, materialGlow{}, extinction{}, matteDensity{};
    miScalar weight = 0.0f;
    long open = 0;

    // Adds the stretch of constant density up to the next sample. It divides by the extinction, so
    // it may run only after a boundary has raised that to at least the floor; the open count
    // checked by integrateSamples ensures this.
    void segment(miScalar dt, const OpenPrimitives& primitives, VolumePassSink& passes) {
        // Material colours are averaged by weight: sums of 0.6 with a total weight of 2 contribute
        // 0.3. After the last material leave the weight is near zero, and the factor 0 drops any
        // rounding residue.
        const miScalar wInv = weight > smallest ? 1.0f / weight : 0.0f;
        const miScalar e[3] = {extinction.r, extinction.g, extinction.b};
        const miScalar ce[3] = {engineColour.r, engineColour.g, engineColour.b};
        const miScalar ge[3] = {engineGlow.r, engineGlow.g, engineGlow.b};
        const miScalar cm[3] = {materialColour.r, materialColour.g, materialColour.b};
        const miScalar gm[3] = {materialGlow.r, materialGlow.g, materialGlow.b};
        miScalar c[3], g[3], a[3];
        for (int k = 0; k < 3; ++k) {
            c[k] = ce[k] / e[k] + cm[k] * wInv;
            g[k] = ge[k] / e[k] + gm[k] * wInv;
            a[k] = 1.0f - std::exp(-e[k] * dt);
        }
        const miColor opacity{a[0], a[1], a[2], 0.0f};
        const miScalar alpha = luminance(opacity);
        // The pass sink gets the segment's own values, not dimmed by what lies in front, and
        // credits them to the most recently entered primitive.
        if (!primitives.empty()) {
            passes.write(miColor{a[0] * c[0], a[1] * c[1], a[2] * c[2], alpha},
                         miColor{a[0] * g[0], a[1] * g[1], a[2] * g[2], alpha},
                         miColor{1.0f - a[0], 1.0f - a[1], 1.0f - a[2], 1.0f - alpha}, primitives.top());
        }
        miScalar* colour[3] = {&out.color.r, &out.color.g, &out.color.b};
        miScalar* glow[3] = {&out.glow.r, &out.glow.g, &out.glow.b};
        miScalar* transmission[3] = {&out.transparency.r, &out.transparency.g, &out.transparency.b};
        miScalar* matte[3] = {&out.matte.r, &out.matte.g, &out.matte.b};
        const miScalar md[3] = {matteDensity.r, matteDensity.g, matteDensity.b};
        // Front-to-back compositing per channel: with opacity 0.5 and 0.8 of the light still
        // passing, the segment contributes with weight 0.4 and leaves 0.8 - 0.4 = 0.4 for what
        // follows.
        for (int k = 0; k < 3; ++k) {
            const miScalar w = a[k] * *transmission[k];
            *colour[k] += w * c[k];
            *glow[k] += w * g[k];
            if (trackMatte) {
                *matte[k] *= std::exp(-md[k] * dt);
            }
            *transmission[k] -= w;
        }
    }

    void point(const VolumeSample& s, VolumePassSink& passes) {
        // A reference, not a copy: colour and glow have to be weighted before the last statement
        // lowers the transparency, or the point would dim itself.
        const miColor& T = out.transparency;
        out.color.r += s.color.r * T.r;
        out.color.g += s.color.g * T.g;
        out.color.b += s.color.b * T.b;
        passes.write(s.color, s.glow, s.transparency, s.primitive);
        out.glow.r += s.glow.r * T.r;
        out.glow.g += s.glow.g * T.g;
        out.glow.b += s.glow.b * T.b;
        if (trackMatte) {
            scaleRgb(out.matte, s.matte);
        }
        scaleRgb(out.transparency, s.transparency);
    }

    static void scaleRgb(miColor& value, const miColor& by) {
        // A factor above the constant in all three channels is a marker for an opaque point, so it
        // sets the value to zero instead of scaling it.
        if (allAbove(by, VOLUME_OPAQUE_TRANSPARENCY)) {
            value.r = value.g = value.b = 0.0f;
            return;
        }
        value.r *= by.r;
        value.g *= by.g;
        value.b *= by.b;
    }

    // Applies a sample's change to the running sums. Leave samples were negated during conversion,
    // so the same additions open and close an interval; only the stack and the count need to know
    // the direction.
    void boundary(const VolumeSample& s, OpenPrimitives& primitives) {
        if (s.kind == VOLUME_ENGINE_ENTER || s.kind == VOLUME_ENGINE_LEAVE) {
            addRgb(engineColour, s.color);
            addRgb(engineGlow, s.glow);
        } else {
            weight += s.weight;
            addRgb(materialColour, s.color);
            addRgb(materialGlow, s.glow);
        }
        if (isLeave(s.kind)) {
            primitives.leave();
            open = open > 0 ? open - 1 : 0;
        } else {
            primitives.enter(s.primitive);
            ++open;
        }
        if (trackMatte) {
            addAtLeast(matteDensity, s.matte);
        }
        // The floor absorbs rounding left when an interval closes, so the extinction stays
        // positive and the next segment can divide by it.
        addAtLeast(extinction, s.transparency);
    }
};

void finishMatte(VolumeIntegral& out, const MatteFlags& flags) {
    // Tested first, so samples that merely lack a matte still get one minus the transparency. The
    // no-matte marker results only when some given matte also differed from its transparency. In
    // the remaining case out.matte holds a product of transmissions, and its complement is the
    // coverage.
    if (flags.opacityMatte) {
        out.matte.r = 1.0f - out.transparency.r;
        out.matte.g = 1.0f - out.transparency.g;
        out.matte.b = 1.0f - out.transparency.b;
    } else if (flags.noMatte) {
        out.matte.r = out.matte.g = out.matte.b = VORN_NO_MATTE;
    } else {
        out.matte.r = 1.0f - out.matte.r;
        out.matte.g = 1.0f - out.matte.g;
        out.matte.b = 1.0f - out.matte.b;
    }
}

// A single marched step stands for the whole volume as its material gave it.
bool isSingleStep(const VolumeSample* samples, miUint count) {
    // Only the first kind is checked; the second sample is taken to be its leave.
    return count == 2 && samples[0].kind == VOLUME_ENGINE_ENTER;
}

} // namespace

void sortVolumeSamples(VolumeSample* samples, long first, long last) {
    if (samples == nullptr) {
        return;
    }
    // Seeded from the length alone, so the same input is sorted the same way each time. Both
    // bounds are inclusive, and a range of one element or none is left alone.
    PivotSequence pivots(static_cast<unsigned long>(last - first + 1));
    // The smaller part is sorted by recursion and the larger one by the loop,
    // so the recursion depth stays logarithmic.
    while (first < last) {
        const long middle = partition(samples, first, last, pivots);
        if (middle - first < last - middle) {
            sortVolumeSamples(samples, first, middle - 1);
            first = middle + 1;
        } else {
            sortVolumeSamples(samples, middle + 1, last);
            last = middle - 1;
        }
    }
}

VolumeIntegral integrateSamples(VolumeSample* samples, miUint count, const VolumePrimitive** open,
                                VolumePassSink& passes) {
    VolumeIntegral integral;
    if (count == 0 || samples == nullptr || open == nullptr) {
        return integral;
    }
    if (isSingleStep(samples, count)) {
        const VolumeSample& s = samples[0];
        // Returned as given, without going through densities and back, so clamping and rounding do
        // not alter the material's values.
        integral = VolumeIntegral{s.color, s.glow, s.matte, s.transparency};
        passes.write(s.color, s.glow, s.transparency, s.primitive);
        return integral;
    }
    // The order is fixed: conversion settles the flags and signs, sorting puts the samples along
    // the ray, and only then do the running sums mean anything.
    const MatteFlags flags = convertForIntegration(samples, count);
    sortVolumeSamples(samples, 0, static_cast<long>(count) - 1);
    Sweep sweep;
    sweep.trackMatte = !flags.noMatte && !flags.opacityMatte;
    OpenPrimitives primitives(open);
    miScalar previous = samples[0].t;
    for (miUint k = 0; k < count; ++k) {
        const VolumeSample& s = samples[k];
        const miScalar dt = s.t - previous;
        previous = s.t;
        // The stretch before this sample is added first, with the sums as they were, because the
        // sample's own change applies only from its distance onwards.
        if (sweep.open >= 1 && dt > shortestSegment) {
            sweep.segment(dt, primitives, passes);
        }
        if (s.kind == VOLUME_POINT) {
            sweep.point(s, passes);
        } else {
            sweep.boundary(s, primitives);
        }
        // All three channels have to be exhausted; a ray that still passes light in one of them
        // goes on.
        if (allBelow(sweep.out.transparency, exhausted)) {
            break;
        }
    }
    integral = sweep.out;
    finishMatte(integral, flags);
    return integral;
}

// The short form of integrateSamples for shadows: only transparency is converted, summed and
// attenuated, and alpha stays 1 except where a single step returns its sample's own.
miColor shadowTransmittance(VolumeSample* samples, miUint count) {
    miColor T{1.0f, 1.0f, 1.0f, 1.0f};
    if (count == 0 || samples == nullptr) {
        return T;
    }
    if (isSingleStep(samples, count)) {
        return samples[0].transparency;
    }
    // Only engine kinds are turned into densities; material kinds already hold them and points
    // keep their plain factor.
    for (miUint k = 0; k < count; ++k) {
        VolumeSample& s = samples[k];
        if (s.kind == VOLUME_ENGINE_ENTER || s.kind == VOLUME_ENGINE_LEAVE) {
            const miScalar length = stepLength(s);
            s.transparency = miColor{density(s.transparency.r, length), density(s.transparency.g, length),
                                     density(s.transparency.b, length), s.transparency.a};
        }
        if (isLeave(s.kind)) {
            negateRgb(s.transparency);
        }
    }
    sortVolumeSamples(samples, 0, static_cast<long>(count) - 1);
    miColor extinction{0.0f, 0.0f, 0.0f, 0.0f};
    long open = 0;
    miScalar previous = samples[0].t;
    for (miUint k = 0; k < count; ++k) {
        const VolumeSample& s = samples[k];
        const miScalar dt = s.t - previous;
        previous = s.t;
        // With an extinction of 0.5 over a gap of 2, the channel is multiplied by exp(-1), about
        // 0.37. The sums are still those from before this sample.
        if (open >= 1 && dt > shortestSegment) {
            T.r *= std::exp(-extinction.r * dt);
            T.g *= std::exp(-extinction.g * dt);
            T.b *= std::exp(-extinction.b * dt);
        }
        if (s.kind == VOLUME_POINT) {
            // The same opaque marker as in the sweep; nothing behind it can let light through
            // again, so the walk ends.
            if (allAbove(s.transparency, VOLUME_OPAQUE_TRANSPARENCY)) {
                T.r = T.g = T.b = 0.0f;
                break;
            }
            T.r *= s.transparency.r;
            T.g *= s.transparency.g;
            T.b *= s.transparency.b;
        } else {
            // The count is held at zero for a leave without a matching enter, so that a later
            // enter still opens its interval.
            open = isLeave(s.kind) ? (open > 0 ? open - 1 : 0) : open + 1;
            addAtLeast(extinction, s.transparency);
        }
        if (allBelow(T, exhausted)) {
            break;
        }
    }
    return T;
}

} // namespace kelo::volumes
