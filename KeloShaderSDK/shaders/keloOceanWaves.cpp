#include "shaders/keloOceanWaves.h"

#include "foundation/keloBaseStateAccess.h"
#include "foundation/keloConnectedCall.h"
#include "foundation/keloCountLimits.h"
#include "foundation/keloParameters.h"
#include "foundation/keloSavedValue.h"
#include "foundation/keloVectorMath.h"
#include "kelo/keloConstants.h"
#include "kelo/keloNoise.h"
#include "kelo/keloUserData.h"
#include "services/keloUserDataSize.h"
#include "shading/keloObjectIrradianceOptions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float smallest = 0.00001f;
constexpr int trainCount = 16;
constexpr int32_t tableStepPerTrain = 3;
constexpr int32_t tableStepPerBand = 4;
constexpr int32_t tableStepPerTurbulentBand = 33;
constexpr float defaultFootprintScale = 0.002053f;
constexpr float trainWavelengthSpan = 0.8f; // the shortest train's wavelength over the band's
constexpr float foamDelay = 0.08f;          // of the phase speed, in time

// The phase speed of deep-water waves of wavelength L, the quotient in double.
float phaseSpeed(float L) {
    return std::sqrt(static_cast<float>(static_cast<double>(L) * 0.5 * 9.81 / pi));
}

// cos(2 pi distance / L), the product and the quotient in double.
float travellingWave(float distance, float L) {
    return std::cos(static_cast<float>(2.0 * pi * static_cast<double>(distance) / static_cast<double>(L)));
}

float tableValue(int32_t j) {
    return static_cast<float>(noise_table_scalar(j));
}

struct Vector2 {
    float x;
    float y;
};

float length(const Vector2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// A NaN counts as the lower bound.
float atLeast(float value, float lower) {
    return value >= lower ? value : lower;
}

// The last band's index: truncation of (n + 1) - 1; -1 (no bands) for n below 0 and NaN.
int lastBand(float n) {
    if (!(n + 1.0f >= 1.0f)) {
        return -1;
    }
    return static_cast<int>(std::min(n, static_cast<float>(kelo::mostOceanBands)) + 1.0f) - 1;
}

// The turbulent trains of one band, those whose table direction is long
// enough (a shorter one adds nothing): wavelength, unit direction, phase
// speed and phase, the same at every point and time.
class WaveTrains {
  public:
    WaveTrains() = default;
    // Trains with wavelengths from firstWavelength to lastWavelength, their
    // directions and phases from the noise table at tableIndex on.
    WaveTrains(float firstWavelength, float lastWavelength, int32_t tableIndex) {
        const float ratio =
            std::exp(std::log(lastWavelength / firstWavelength) / static_cast<float>(trainCount - 1));
        float L = std::max(firstWavelength, 0.000001f);
        int32_t j = tableIndex;
        for (int train = 0; train < trainCount; ++train, L *= ratio, j += tableStepPerTrain) {
            const Vector2 d{tableValue(j), tableValue(j + 1)};
            const float len = length(d);
            if (!(len < smallest)) {
                trains_[count_++] = {L, {d.x / len, d.y / len}, phaseSpeed(L), tableValue(j + 2)};
            }
        }
    }

    // The height at (x, y) at time t; adds the slope into slopeX and slopeY when both are given.
    float height(float x, float y, float t, float* slopeX, float* slopeY) const {
        const bool slopes = slopeX != nullptr && slopeY != nullptr;
        float sum = 0.0f;
        float sx = 0.0f;
        float sy = 0.0f;
        for (int k = 0; k < count_; ++k) {
            const Train& w = trains_[k];
            const float along = ((x + w.c * t * w.d.x) * w.d.x + (y + w.c * t * w.d.y) * w.d.y) / w.L;
            const auto theta = static_cast<float>(2.0 * pi * static_cast<double>(w.phase + along));
            sum += w.L * std::cos(theta);
            if (slopes) {
                const auto slope = static_cast<float>(2.0 * pi) * std::sin(theta) / w.L;
                sx -= slope * w.d.x;
                sy -= slope * w.d.y;
            }
        }
        if (slopes) {
            *slopeX += sx * 0.25f;
            *slopeY += sy * 0.25f;
        }
        return sum * 0.25f;
    }

  private:
    struct Train {
        float L;
        Vector2 d;
        float c;
        float phase;
    };
    Train trains_[trainCount]{};
    int count_ = 0;
};

// What one band is at every point: its wavelength, its weights from the
// ramps, its phase speed, its direction and its trains.
struct Band {
    int index;
    float L;
    float h;
    float tu;
    float pk;
    float c;
    Vector2 dir;      // unit length when directed
    Vector2 fallback; // the advection of a band without direction
    bool directed;
    WaveTrains trains; // with turbulence only
};

// The bands from the longest wavelength to the shortest, each with its
// noise-table entries.
class BandSequence {
  public:
    explicit BandSequence(const OceanWaveSettings& s)
        : s_(s), last_(lastBand(s.ranges.bands)), hscale_(0.125f / s.ranges.scale),
          longest_(s.ranges.maxWavelength), L_(longest_) {}

    // The next band; false after the last.
    bool next(Band& band) {
        if (i_ > last_) {
            return false;
        }
        const float s = rampPosition(i_);
        band.index = i_;
        band.L = L_;
        band.h = ramp_get_interp_float(s_.heightRamp, s) * hscale_;
        if (i_ == last_) {
            band.h *= s_.ranges.bands - static_cast<float>(last_);
        }
        band.tu = ramp_get_interp_float(s_.turbulenceRamp, s);
        band.pk = ramp_get_interp_float(s_.peakingRamp, s);
        band.c = phaseSpeed(L_);
        direct(band);
        band.trains = band.tu > smallest ? WaveTrains(L_, trainWavelengthSpan * L_, j_) : WaveTrains();
        if (band.tu > smallest) {
            j_ += tableStepPerTurbulentBand;
        }
        L_ *= s_.ranges.ratio;
        ++i_;
        return true;
    }

  private:
    // The band's position in the ramps: its normalised wavelength.
    float rampPosition(int i) const {
        const float range = longest_ - s_.ranges.minWavelength;
        if (range >= smallest) {
            return (L_ - s_.ranges.minWavelength) / range;
        }
        return last_ == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(last_);
    }

    // The first band runs with the wind; the others spread from it by the
    // noise table.
    void direct(Band& band) {
        Vector2 dir{s_.wind[0], s_.wind[1]};
        band.fallback = {0.0f, 0.0f};
        if (band.index > 0) {
            band.fallback = {tableValue(j_), tableValue(j_ + 1)};
            dir = {s_.wind[0] + (tableValue(j_ + 2) - s_.wind[0]) * s_.spread,
                   s_.wind[1] + (tableValue(j_ + 3) - s_.wind[1]) * s_.spread};
            j_ += tableStepPerBand;
        }
        const float len = length(dir);
        band.directed = len > smallest;
        band.dir = band.directed ? Vector2{dir.x / len, dir.y / len} : dir;
    }

    const OceanWaveSettings& s_;
    int last_;
    float hscale_;
    float longest_;
    float L_;
    int i_ = 0;
    int32_t j_ = 1;
};

// The bands at one point: the moving origin, the foam weight and the sums.
class BandWalk {
  public:
    BandWalk() = default;
    BandWalk(float x, float y, float t, bool foamOn, const OceanWaveSettings& s)
        : s_(&s), t_(t), foamOn_(foamOn), X_(x * s.ranges.scale), Y_(y * s.ranges.scale),
          k_(s.spread <= 1.0f ? (1.0f - s.spread) * 0.7f : 0.0f) {}

    void band(const Band& b) {
        const float D = b.c * t_;
        const float e = foamOn_ ? foamDelay * b.c : 0.0f;
        const Vector2 origin{X_, Y_};
        const Vector2 v = advection(b, D);
        float Ht = 0.0f;
        float Hd = 0.0f;
        if (b.tu > smallest) {
            turbulentPart(b, {origin.x + k_ * v.x, origin.y + k_ * v.y}, e, Ht, Hd);
        }
        if (b.tu < 1.0f) {
            const Vector2 Q{origin.x + v.x, origin.y + v.y};
            const float along = Q.x * b.dir.x + Q.y * b.dir.y;
            Ht += (1.0f - b.tu) * b.L * travellingWave(along, b.L);
            if (foamOn_) {
                const float delayed = (Q.x - e * b.dir.x) * b.dir.x + (Q.y - e * b.dir.y) * b.dir.y;
                Hd += (1.0f - b.tu) * b.L * travellingWave(delayed, b.L);
            }
        }
        height_ += Ht * b.h;
        if (foamOn_) {
            addFoam(b, Ht, Hd, v, D);
        }
    }

    float height() const { return height_; }
    float foam() const { return foam_ * 0.5f; }

  private:
    // The band's advection over the travel D; the first band's drift moves the origin.
    Vector2 advection(const Band& b, float D) {
        if (!b.directed) {
            return b.fallback;
        }
        const Vector2 v{b.dir.x * D, b.dir.y * D};
        if (b.index == 0) {
            X_ -= v.x * s_->drift;
            Y_ -= v.y * s_->drift;
        }
        return v;
    }

    // The trains of the band at its advected origin, peaked, with their delayed
    // height for the foam; both scaled by the turbulence.
    void turbulentPart(const Band& b, Vector2 p, float e, float& Ht, float& Hd) {
        const float L = b.L;
        float sx = 0.0f;
        float sy = 0.0f;
        Ht = b.trains.height(p.x, p.y, t_, &sx, &sy);
        if (b.pk != 0.0f) {
            sx *= 0.1f * L;
            sy *= 0.1f * L;
            const float g = std::sqrt(sx * sx + sy * sy);
            const float base = (Ht / L + 2.0f) * 0.25f;
            const float a = g > 0.0f && base > 0.0f ? base * 0.15f * b.pk * L / std::sqrt(g) : 0.0f;
            if (a > smallest) {
                p = {p.x - a * sx, p.y - a * sy};
                Ht = b.trains.height(p.x, p.y, t_, nullptr, nullptr);
                X_ -= 0.8f * a * sx;
                Y_ -= 0.8f * a * sy;
            }
        }
        Hd = foamOn_ ? b.trains.height(p.x, p.y, t_ - e, nullptr, nullptr) : 0.0f;
        Ht *= b.tu;
        Hd *= b.tu;
    }

    // Foam where the delayed and the present steepness pass the threshold,
    // faded for bands small on screen and broken up by noise.
    void addFoam(const Band& b, float Ht, float Hd, const Vector2& v, float D) {
        const OceanWaveSettings& s = *s_;
        const float L = b.L;
        const float f = s.foamFootprint < smallest ? 1.0f : std::min(1.0f, L / (2.0f * s.foamFootprint));
        const float hs = b.h * s.ranges.scale;
        const float A = (hs * Hd / L + 0.25f) * 2.0f * q_;
        const float Bv = (hs * Ht / L + 0.25f) * 2.0f * q_;
        q_ *= 0.96f;
        const float T = 1.0f - s.foamThreshold;
        const float E = s.foamEmission;
        if (A > T) {
            foam_ += A <= T + 0.2f / E ? (A - T) * 4.0f * f / (0.2f / E) : 4.0f * f;
        }
        if (Bv > T + 0.05f) {
            foam_ += Bv <= T + 0.05f + 0.1f / E ? (Bv - T - 0.05f) * f / (0.1f / E) : f;
        }
        if (foam_ > smallest) {
            const float u = (4.0f / static_cast<float>(VORN_CUBE_SIDE)) / L;
            const float z = noise_scalar_3d((X_ + k_ * v.x) * u, (Y_ + k_ * v.y) * u, u * (D + 0.4f));
            foam_ -= 0.8f * f * std::fabs(z) + 0.15f * (1.0f - f);
            foam_ = std::max(foam_, 0.0f);
        }
    }

    const OceanWaveSettings* s_ = nullptr;
    float t_ = 0.0f;
    bool foamOn_ = false;
    float X_ = 0.0f;
    float Y_ = 0.0f;
    float k_ = 0.0f; // how far the trains are advected with their band
    float q_ = 1.0f;
    float height_ = 0.0f;
    float foam_ = 0.0f;
};

// The screen footprint of the point.
float screenFootprint(miState* state, const VornBaseState* base) {
    if (base != nullptr && base->filterMode == 0) {
        return std::max(base->constantFilterSize, 1e-8f);
    }
    miVector P{};
    miVector M{};
    mi_point_to_camera(state, &P, &state->point);
    mi_vector_to_camera(state, &M, &state->normal);
    if (kelo::length(M) > 0.0f) {
        M = kelo::normalised(M);
    }
    const auto c = static_cast<float>(std::fabs(
        static_cast<double>(P.x) * M.x + static_cast<double>(P.y) * M.y + static_cast<double>(P.z) * M.z));
    if (!(c > 1e-10f)) {
        return 1e10f;
    }
    return std::max(oceanFootprintScale(base) * P.z * P.z / (c * 3.5f), 1e-8f);
}

// The three scalar ramps of one evaluation.
class WaveRamps {
  public:
    WaveRamps(miState* state, const OceanShaderParameters* paras) {
        ramp_constructor(&height, state, &paras->heightRamp, 0);
        ramp_constructor(&turbulence, state, &paras->turbulenceRamp, 0);
        ramp_constructor(&peaking, state, &paras->peakingRamp, 0);
    }
    ~WaveRamps() {
        ramp_destructor(&height);
        ramp_destructor(&turbulence);
        ramp_destructor(&peaking);
    }
    WaveRamps(const WaveRamps&) = delete;
    WaveRamps& operator=(const WaveRamps&) = delete;

    Ramp height;
    Ramp turbulence;
    Ramp peaking;
};

OceanWaveSettings waveSettings(miState* state, const OceanShaderParameters* paras, const WaveRamps& ramps,
                               float footprint) {
    using kelo::readParameter;
    OceanWaveSettings s{};
    s.ranges = oceanPrepareRanges(
        readParameter(state, paras->scale), readParameter(state, paras->minWavelength),
        readParameter(state, paras->maxWavelength), readParameter(state, paras->bandCount));
    const miVector wind = readParameter(state, paras->windDirection);
    s.wind[0] = wind.x;
    s.wind[1] = wind.y;
    s.drift = readParameter(state, paras->driftSpeed);
    s.spread = readParameter(state, paras->directionSpread);
    s.heightRamp = &ramps.height;
    s.turbulenceRamp = &ramps.turbulence;
    s.peakingRamp = &ramps.peaking;
    s.foamThreshold = readParameter(state, paras->foamThreshold);
    s.foamEmission = readParameter(state, paras->foamEmission);
    s.foamFootprint = footprint * readParameter(state, paras->footprintFilter) + 1e-7f;
    return s;
}

// The connected heightOffset re-evaluated with its position moved to p; the
// constant o when the call gives nothing.
float offsetAt(miState* state, const OceanShaderParameters* paras, miVector* position, const miVector& p,
               float o) {
    *position = p;
    float value = o;
    kelo::callConnected(state, &paras->heightOffset, value);
    return value;
}

// The normal tilted by the slope the heights H0, Hx and Hz at distance d give.
void tiltNormal(miVector& N, float H0, float Hx, float Hz, float d) {
    miVector n{H0 - Hx, d, H0 - Hz};
    if (kelo::length(n) > 0.0f) {
        n = kelo::normalised(n);
    }
    N = {N.x + n.x, n.y * N.y, N.z + n.z};
    if (kelo::length(N) > 0.0f) {
        N = kelo::normalised(N);
    }
}

} // namespace

OceanRanges oceanPrepareRanges(miScalar scale, miScalar minWavelength, miScalar maxWavelength,
                               miScalar bandCount) {
    OceanRanges r{};
    r.scale = atLeast(scale, 0.0001f);
    if (minWavelength > maxWavelength) {
        std::swap(minWavelength, maxWavelength);
    }
    r.minWavelength = atLeast(minWavelength, smallest);
    r.maxWavelength = atLeast(maxWavelength, smallest);
    r.bands = std::min(bandCount - smallest, static_cast<float>(kelo::mostOceanBands));
    const float q = r.minWavelength / r.maxWavelength;
    r.ratio = r.bands > smallest ? std::exp(std::log(q) / r.bands) : q;
    return r;
}

void oceanWaveBands(const OceanPosition* positions, int count, float t, float* heights, float* foam,
                    const OceanWaveSettings& settings) {
    const bool foamOn = foam != nullptr && settings.foamEmission > smallest;
    count = std::min(count, mostOceanPositions);
    BandWalk walks[mostOceanPositions];
    for (int k = 0; k < count; ++k) {
        walks[k] = BandWalk(positions[k].x, positions[k].y, t, foamOn && k == 0, settings);
    }
    BandSequence bands(settings);
    Band band{};
    while (bands.next(band)) {
        for (int k = 0; k < count; ++k) {
            walks[k].band(band);
        }
    }
    for (int k = 0; k < count; ++k) {
        heights[k] = walks[k].height();
    }
    if (foam != nullptr) {
        *foam = foamOn ? walks[0].foam() : 0.0f;
    }
}

miScalar oceanFootprintScale(const VornBaseState* base) {
    return base != nullptr ? base->footprintScale : defaultFootprintScale;
}

miVector* oceanReferencePosition(miState* state, const VornBaseState* base) {
    const miUint fogModes = VORN_BIT_ENVLIGHTFOG | VORN_BIT_VOLUMEFOG | VORN_BIT_FLUID;
    if (base != nullptr && (base->flags & fogModes) != 0) {
        return &state->org;
    }
    if (state->instance == 0) {
        return &state->point;
    }
    miTag element = 0;
    const void* data = get_userdata(VORN_MAGIC, miDB_OBJECT, state->instance, &element, nullptr);
    if (data == nullptr) {
        return &state->point;
    }
    miInteger index = -1;
    if (kelo::userDataSize(data) >= static_cast<miInteger>(offsetof(VornObjectUserData, unused))) {
        index = static_cast<const VornObjectUserData*>(data)->referencePositionIndex;
    }
    mi_db_unpin(element);
    // An index the state's texture vectors do not reach names nothing.
    if (index < 0 || state->texList == nullptr || index >= state->textureCount) {
        return &state->point;
    }
    return &state->texList[index];
}

void oceanEvaluate(float* height, float* foam, miVector* normal, miState* state,
                   const OceanShaderParameters* paras) {
    using kelo::readParameter;
    if (height == nullptr || state == nullptr || paras == nullptr) {
        return;
    }
    VornBaseState* base = kelo::fetchVornBaseState(state);
    const float t = readParameter(state, paras->waveSpeed) * readParameter(state, paras->time);
    const WaveRamps ramps(state, paras);
    const float w = screenFootprint(state, base);
    const OceanWaveSettings settings = waveSettings(state, paras, ramps, w);
    const miVector P = state->point;
    const float foamOffset = foam != nullptr ? readParameter(state, paras->foamOffset) : 0.0f;
    const float o = readParameter(state, paras->heightOffset);
    float d = 0.0f;
    if (normal != nullptr) {
        const float filter = readParameter(state, paras->footprintFilter);
        d = (3.0f * w * filter + readParameter(state, paras->normalBlur)) * settings.ranges.minWavelength /
            settings.ranges.scale;
    }
    // The height, and with a normal the two beside it that tilt it.
    const OceanPosition at[mostOceanPositions] = {{P.x, P.z}, {P.x + d, P.z}, {P.x, P.z + d}};
    float H[mostOceanPositions] = {};
    oceanWaveBands(at, normal != nullptr ? mostOceanPositions : 1, t, H, foam, settings);
    if (foam != nullptr) {
        *foam += foamOffset;
    }
    *height = H[0] + o;
    if (normal == nullptr) {
        return;
    }
    float ox = o;
    float oz = o;
    if (kelo::isParameterConnected(state, &paras->heightOffset)) {
        miVector* position = oceanReferencePosition(state, base);
        const kelo::SavedValue<miVector> saved(*position);
        ox = offsetAt(state, paras, position, {P.x + d, P.y, P.z}, o);
        oz = offsetAt(state, paras, position, {P.x, P.y, P.z + d}, o);
    }
    tiltNormal(*normal, H[0] + o, H[1] + ox, H[2] + oz, d);
}
