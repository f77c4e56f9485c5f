// The colour utilities: clamp, contrast, gamma, HSV to RGB, luminance, remap
// colour, remap HSV and RGB to HSV. Each is a ColorOperationShader over one
// input; its computation reads the input with pass writes in force and every
// other parameter with them suspended, then applies its arithmetic to the
// input and, in frame-buffer mode 1, to every frame buffer's value alike.
#include "shaders/keloColorUtilities.h"

#include "kelo/keloColorConversion.h"
#include "kelo/keloConstants.h"

#include <algorithm>
#include <cmath>

namespace {

// What every utility keeps of the call: the records whose pass writes it suspends.
class UtilityComputation : public ColorOperationComputation {
  public:
    UtilityComputation(miUint count, FrameBufferRecord* records) : recordCount(count), record0(records) {}

  protected:
    PassWriteSuspension suspendPassWrites() const { return PassWriteSuspension(recordCount, record0); }

    // The output keeps the input's opacity; its alpha stays as the record had it.
    static void setRgb(ColorOperationRecord& record, miScalar r, miScalar g, miScalar b) {
        record.outputColor.r = r;
        record.outputColor.g = g;
        record.outputColor.b = b;
        record.outputOpacity = record.inputOpacity;
    }

  private:
    miUint recordCount;
    FrameBufferRecord* record0;
};

void storeResult(miColor* result, const ColorOperationRecord& record) {
    *result = record.outputColor;
}

void storeResult(miVector* result, const ColorOperationRecord& record) {
    *result = miVector{record.outputColor.r, record.outputColor.g, record.outputColor.b};
}

void storeResult(miScalar* result, const ColorOperationRecord& record) {
    *result = record.outputColor.r;
}

// The value, or the fallback where the value is infinite or not a number.
miScalar finiteOr(miScalar value, miScalar fallback) {
    return std::isfinite(value) ? value : fallback;
}

miColor vectorColor(const miVector& v) {
    return miColor{v.x, v.y, v.z, 0.0f};
}

// Each channel of four clamped to [minimum, maximum], or passed through where
// the minimum lies above the maximum.
class ClampComputation : public UtilityComputation {
  public:
    ClampComputation(miState*, const ClampParameters*, miColor*, miUint count, FrameBufferRecord* records,
                     PassTypeTable*)
        : UtilityComputation(count, records) {}

    bool evaluate(miState* state, const ClampParameters* paras, int, ColorOperationRecord& record) {
        record.inputColor = kelo::readParameter(state, paras->input);
        const PassWriteSuspension suspended = suspendPassWrites();
        minimum = kelo::readParameter(state, paras->minimum);
        maximum = kelo::readParameter(state, paras->maximum);
        return true;
    }

    bool compute(ColorOperationRecord& record, int) const {
        const miColor& x = record.inputColor;
        record.outputColor = {channel(x.r, minimum.r, maximum.r), channel(x.g, minimum.g, maximum.g),
                              channel(x.b, minimum.b, maximum.b), channel(x.a, minimum.a, maximum.a)};
        record.outputOpacity = record.inputOpacity;
        return true;
    }

    void getResult(miColor* result, const ColorOperationRecord& record) const { storeResult(result, record); }

  private:
    static miScalar channel(miScalar x, miScalar low, miScalar high) {
        return low > high ? x : std::min(std::max(x, low), high);
    }

    miColor minimum{};
    miColor maximum{};
};

// An S-curve around the bias: x = bias maps to 0.5, contrast steepens it.
class ContrastComputation : public UtilityComputation {
  public:
    ContrastComputation(miState*, const ContrastParameters*, miVector*, miUint count,
                        FrameBufferRecord* records, PassTypeTable*)
        : UtilityComputation(count, records) {}

    bool evaluate(miState* state, const ContrastParameters* paras, int, ColorOperationRecord& record) {
        record.inputColor = vectorColor(kelo::readParameter(state, paras->input));
        const PassWriteSuspension suspended = suspendPassWrites();
        contrast = kelo::readParameter(state, paras->contrast);
        bias = kelo::readParameter(state, paras->bias);
        return true;
    }

    bool compute(ColorOperationRecord& record, int) const {
        const miColor& x = record.inputColor;
        setRgb(record, channel(x.r, contrast.x, bias.x), channel(x.g, contrast.y, bias.y),
               channel(x.b, contrast.z, bias.z));
        return true;
    }

    void getResult(miVector* result, const ColorOperationRecord& record) const {
        storeResult(result, record);
    }

  private:
    static miScalar channel(miScalar x, miScalar c, miScalar b) {
        if (!(x > 0.0f)) {
            return 0.0f;
        }
        b = std::min(std::max(b, 0.00001f), 0.99999f);
        const miScalar t = 2.0f * std::pow(x, -std::log(2.0f) / std::log(b));
        if (t <= 1.0f) {
            return 0.5f * std::pow(t, c);
        }
        // Far above the bias (high dynamic range) 2 - t is negative: a
        // fractional contrast has no power of it, and the curve saturates at 1.
        return finiteOr(1.0f - 0.5f * std::pow(2.0f - t, c), 1.0f);
    }

    miVector contrast{};
    miVector bias{};
};

// x^(1/g) per channel.
class GammaComputation : public UtilityComputation {
  public:
    GammaComputation(miState*, const GammaParameters*, miVector*, miUint count, FrameBufferRecord* records,
                     PassTypeTable*)
        : UtilityComputation(count, records) {}

    bool evaluate(miState* state, const GammaParameters* paras, int, ColorOperationRecord& record) {
        record.inputColor = vectorColor(kelo::readParameter(state, paras->input));
        const PassWriteSuspension suspended = suspendPassWrites();
        gamma = kelo::readParameter(state, paras->gamma);
        return true;
    }

    bool compute(ColorOperationRecord& record, int) const {
        const miColor& x = record.inputColor;
        setRgb(record, channel(x.r, gamma.x), channel(x.g, gamma.y), channel(x.b, gamma.z));
        return true;
    }

    void getResult(miVector* result, const ColorOperationRecord& record) const {
        storeResult(result, record);
    }

  private:
    // A channel whose power is infinite or not a number (a negative channel
    // under a fractional power, 0 under a negative one, above 1 under a gamma
    // of 0) is passed through.
    static miScalar channel(miScalar x, miScalar g) { return finiteOr(std::pow(x, 1.0f / g), x); }

    miVector gamma{};
};

// The utilities of one colour input and no other parameters; Convert maps the
// record.
template <typename P, typename T, void (*Convert)(ColorOperationRecord&)>
class SingleInputComputation : public ColorOperationComputation {
  public:
    SingleInputComputation(miState*, const P*, T*, miUint, FrameBufferRecord*, PassTypeTable*) {}

    bool evaluate(miState* state, const P* paras, int, ColorOperationRecord& record) const {
        record.inputColor = kelo::readParameter(state, paras->input);
        return true;
    }

    bool compute(ColorOperationRecord& record, int) const {
        Convert(record);
        record.outputOpacity = record.inputOpacity;
        return true;
    }

    void getResult(T* result, const ColorOperationRecord& record) const { storeResult(result, record); }
};

// Hue in degrees to RGB; alpha copied.
void convertHsvToRgb(ColorOperationRecord& record) {
    miColor hsv = record.inputColor;
    hsv.r /= 360.0f;
    hsv_to_rgb(&hsv, &record.outputColor);
    record.outputColor.a = record.inputColor.a;
}

// RGB to HSV with the hue in degrees; alpha copied.
void convertRgbToHsv(ColorOperationRecord& record) {
    rgb_to_hsv(&record.inputColor, &record.outputColor);
    record.outputColor.r *= 360.0f;
}

// The luminance in all four channels.
void convertToLuminance(ColorOperationRecord& record) {
    const miColor& x = record.inputColor;
    const miScalar l = VORN_LUMINANCE_RED * x.r + VORN_LUMINANCE_GREEN * x.g + VORN_LUMINANCE_BLUE * x.b;
    record.outputColor = {l, l, l, l};
}

using HsvToRgbComputation = SingleInputComputation<HsvToRgbParameters, miColor, convertHsvToRgb>;
using RgbToHsvComputation = SingleInputComputation<RgbToHsvParameters, miColor, convertRgbToHsv>;
using LuminanceComputation = SingleInputComputation<LuminanceParameters, miScalar, convertToLuminance>;

// Remap colour and remap HSV: the input range onto [0, 1], each channel through
// its ramp (in HSV for the HSV form), then onto the output range. The ramps are
// built per call and released with the result.
template <typename P, bool InHsv> class RemapComputation : public UtilityComputation {
  public:
    RemapComputation(miState*, const P*, miColor*, miUint count, FrameBufferRecord* records, PassTypeTable*)
        : UtilityComputation(count, records) {}
    ~RemapComputation() {
        for (Ramp& ramp : ramps) {
            ramp_destructor(&ramp);
        }
    }
    RemapComputation(const RemapComputation&) = delete;
    RemapComputation& operator=(const RemapComputation&) = delete;

    bool evaluate(miState* state, const P* paras, int, ColorOperationRecord& record) {
        record.inputColor = kelo::readParameter(state, paras->input);
        const PassWriteSuspension suspended = suspendPassWrites();
        outputMin = kelo::readParameter(state, paras->outputMin);
        outputRange = kelo::readParameter(state, paras->outputMax) - outputMin;
        inputMin = kelo::readParameter(state, paras->inputMin);
        inputRange = kelo::readParameter(state, paras->inputMax) - inputMin;
        ramp_constructor(&ramps[0], state, &paras->ramp1, 0);
        ramp_constructor(&ramps[1], state, &paras->ramp2, 0);
        ramp_constructor(&ramps[2], state, &paras->ramp3, 0);
        return true;
    }

    bool compute(ColorOperationRecord& record, int) const {
        miColor c = VORN_BLACK;
        if (std::fabs(inputRange) >= 0.00001f) {
            const miColor& x = record.inputColor;
            c = {(x.r - inputMin) / inputRange, (x.g - inputMin) / inputRange, (x.b - inputMin) / inputRange,
                 0.0f};
        }
        c = InHsv ? throughRampsInHsv(c) : throughRamps(c);
        record.outputColor = {c.r * outputRange + outputMin, c.g * outputRange + outputMin,
                              c.b * outputRange + outputMin, 0.0f};
        record.outputOpacity = record.inputOpacity;
        return true;
    }

    void getResult(miColor* result, const ColorOperationRecord& record) const { storeResult(result, record); }

  private:
    miColor throughRamps(const miColor& c) const {
        return {ramp_get_interp_float(&ramps[0], c.r), ramp_get_interp_float(&ramps[1], c.g),
                ramp_get_interp_float(&ramps[2], c.b), c.a};
    }

    miColor throughRampsInHsv(const miColor& c) const {
        miColor hsv{};
        rgb_to_hsv(&c, &hsv);
        const miColor mapped = throughRamps(hsv);
        miColor rgb = mapped;
        hsv_to_rgb(&mapped, &rgb);
        return rgb;
    }

    miScalar inputMin = 0.0f;
    miScalar inputRange = 0.0f;
    miScalar outputMin = 0.0f;
    miScalar outputRange = 0.0f;
    Ramp ramps[3]{};
};

using RemapColorComputation = RemapComputation<RemapColorParameters, false>;
using RemapHsvComputation = RemapComputation<RemapHsvParameters, true>;

template <typename P, typename T, typename C>
using UtilityShader = ColorOperationShader<P, T, C, kelo::shaderVersion>;

using ClampShader = UtilityShader<ClampParameters, miColor, ClampComputation>;
using ContrastShader = UtilityShader<ContrastParameters, miVector, ContrastComputation>;
using GammaShader = UtilityShader<GammaParameters, miVector, GammaComputation>;
using HsvToRgbShader = UtilityShader<HsvToRgbParameters, miColor, HsvToRgbComputation>;
using LuminanceShader = UtilityShader<LuminanceParameters, miScalar, LuminanceComputation>;
using RemapColorShader = UtilityShader<RemapColorParameters, miColor, RemapColorComputation>;
using RemapHsvShader = UtilityShader<RemapHsvParameters, miColor, RemapHsvComputation>;
using RgbToHsvShader = UtilityShader<RgbToHsvParameters, miColor, RgbToHsvComputation>;

} // namespace

KELO_SHADER_EXPORTS(keloVornClamp, ClampShader, miColor)
KELO_SHADER_EXPORTS(keloVornContrast, ContrastShader, miVector)
KELO_SHADER_EXPORTS(keloVornGamma, GammaShader, miVector)
KELO_SHADER_EXPORTS(keloVornHsvToRgb, HsvToRgbShader, miColor)
KELO_SHADER_EXPORTS(keloVornLuminance, LuminanceShader, miScalar)
KELO_SHADER_EXPORTS(keloVornRemapColor, RemapColorShader, miColor)
KELO_SHADER_EXPORTS(keloVornRemapHsv, RemapHsvShader, miColor)
KELO_SHADER_EXPORTS(keloVornRgbToHsv, RgbToHsvShader, miColor)
