// The colour utilities and blend through the host: their arithmetic on the
// cases where it is easy to get wrong, the inputs they leave unevaluated, and
// the values that must stay finite.
#include "colour_expectations.h"
#include "host_test.h"
#include "shaders/keloBlend.h"
#include "shaders/keloColorUtilities.h"

#include <cmath>

namespace {

// Runs colour shaders by name on hand-filled parameter blocks and compares what they return with
// values worked out beforehand. Each test starts from a block with its write fields set, fills in
// the inputs, creates the shader in the fixture's host and calls it. Vector results get a zero
// alpha so that they share the colour comparison and its tolerance of 1e-4. The blend test also
// connects its inputs, so that the host can count how often each is read.
void expectColour(const miColor& actual, const miColor& expected) {
    vorn::test::expectColourNear(actual, expected, 1e-4f);
}

miVector vec(float x, float y, float z) {
    return miVector{x, y, z};
}

class ColorUtilitiesTest : public vorn::test::HostTest {
  protected:
    template <typename Block> miColor runColour(const char* shader, const Block& block) {
        miColor result{};
        // EXPECT is needed because ASSERT returns void and cannot be used in a function with a
        // result. After a failed call the colour is still returned and compared.
        EXPECT_TRUE(call(createShader(shader, block), &result)) << shader;
        return result;
    }
};

// Value-initialises the block, so a field that a test leaves alone is zero and not garbage. The
// block type must have both write fields.
template <typename Block> Block block() {
    Block b{};
    b.writeOperation = 1;
    b.writeFactor = 1.0f;
    return b;
}

ClampParameters clampOf(const miColor& input, const miColor& minimum, const miColor& maximum) {
    ClampParameters b = block<ClampParameters>();
    b.input = input;
    b.minimum = minimum;
    b.maximum = maximum;
    return b;
}

TEST_F(ColorUtilitiesTest, ClampPassesChannelsWhoseMinimumExceedsTheMaximum) {
    // Red has minimum 0.5 above maximum 0.2 and keeps 0.9; green is cut from 0.9 to 0.5, blue is
    // raised from -1 to 0, and alpha 0.3 is already in range.
    const ClampParameters b = clampOf({0.9f, 0.9f, -1.0f, 0.3f}, {0.5f, 0, 0, 0}, {0.2f, 0.5f, 1, 1});
    miColor result{};
    ASSERT_TRUE(call(createShader("keloVornClamp", b), &result));
    expectColour(result, {0.9f, 0.5f, 0.0f, 0.3f});
}

TEST_F(ColorUtilitiesTest, ContrastAndGammaPerChannel) {
    struct Case {
        const char* what;
        miVector input, contrast, bias;
        miVector expected;
    };
    // With bias 0.5 the exponent is 1, so t = 2x. In the last row x = 2 with contrast 1 gives 1 -
    // 0.5 * (2 - 4) = 2, and x = 3 with contrast 3 gives 1 - 0.5 * (-4)^3 = 33. In the row before,
    // x = 5 with contrast 2.5 would need (-8)^2.5, which is not a real number.
    const Case contrasts[] = {
        {"identity in [0, 1]", vec(0.1f, 0.5f, 0.9f), vec(1, 1, 1), vec(0.5f, 0.5f, 0.5f),
         vec(0.1f, 0.5f, 0.9f)},
        {"nothing at or below 0", vec(0, -2, 0), vec(3, 0.5f, 2), vec(0.2f, 0.7f, 0.5f), vec(0, 0, 0)},
        // With contrast 1 the curve is x^(-ln 2 / ln bias).
        {"bias 0 and 1 act as their limits", vec(0.5f, 0.5f, 0.5f), vec(1, 1, 1), vec(0, 1, 0.5f),
         vec(std::pow(0.5f, -std::log(2.0f) / std::log(0.00001f)), 0.0f, 0.5f)},
        // Far above the bias a fractional contrast has no power of 2 - t (t = 2x
        // here) and saturates at 1; a whole one keeps the curve: 1 - 0.5 (2 - t)^c.
        {"high dynamic range saturates at 1 under a fractional contrast", vec(5, 40, 3),
         vec(2.5f, 0.7f, 0.5f), vec(0.5f, 0.5f, 0.5f), vec(1, 1, 1)},
        {"a whole contrast keeps the curve above 1", vec(2, 2, 3), vec(1, 2, 3), vec(0.5f, 0.5f, 0.5f),
         vec(2, 1 - 0.5f * 4, 1 - 0.5f * -64)},
    };
    for (const Case& c : contrasts) {
        ContrastParameters b = block<ContrastParameters>();
        b.input = c.input;
        b.contrast = c.contrast;
        b.bias = c.bias;
        miVector result{};
        ASSERT_TRUE(call(createShader("keloVornContrast", b), &result));
        SCOPED_TRACE(c.what);
        expectColour({result.x, result.y, result.z, 0}, {c.expected.x, c.expected.y, c.expected.z, 0});
    }
    // Gamma x^(1 / g): only a channel whose power is infinite or undefined passes through.
    struct GammaCase {
        const char* what;
        miVector input, gamma;
        miVector expected;
    };
    // Gamma 0.5 squares: 0.25 becomes 0.0625 and -0.5 becomes 0.25. In float the reciprocal of
    // 1.0f / 3.0f rounds to exactly 3, so -0.5 has a real cube, -0.125. The last row would need a
    // fractional power of a negative, 2 to an infinite power, and 0 to the power -1.
    const GammaCase gammas[] = {
        {"whole powers of negative channels", vec(0.25f, -0.5f, -0.5f), vec(0.5f, 0.5f, 1.0f / 3.0f),
         vec(0.0625f, 0.25f, -0.125f)},
        {"gamma 0 takes channels below 1 to 0", vec(0.8f, 1, 0), vec(0, 0, 0), vec(0, 1, 0)},
        {"undefined or infinite powers pass through", vec(-0.5f, 2, 0), vec(2.2f, 0, -1), vec(-0.5f, 2, 0)},
    };
    for (const GammaCase& c : gammas) {
        GammaParameters g = block<GammaParameters>();
        g.input = c.input;
        g.gamma = c.gamma;
        miVector result{};
        ASSERT_TRUE(call(createShader("keloVornGamma", g), &result));
        SCOPED_TRACE(c.what);
        expectColour({result.x, result.y, result.z, 0}, {c.expected.x, c.expected.y, c.expected.z, 0});
    }
}

TEST_F(ColorUtilitiesTest, HsvConversionsAndLuminance) {
    HsvToRgbParameters hsv = block<HsvToRgbParameters>();
    // Hue is in degrees, and 360 must wrap round to red like 0. Alpha passes through.
    hsv.input = {360, 1, 1, 0.7f};
    expectColour(runColour("keloVornHsvToRgb", hsv), {1, 0, 0, 0.7f});
    RgbToHsvParameters rgb = block<RgbToHsvParameters>();
    // A grey has no spread between its channels, so hue and saturation must come out as 0 and not
    // as a division by zero.
    rgb.input = {0.4f, 0.4f, 0.4f, 1};
    expectColour(runColour("keloVornRgbToHsv", rgb), {0, 0, 0.4f, 1});
    rgb.input = {0, 1, 0, 1};
    expectColour(runColour("keloVornRgbToHsv", rgb), {120, 1, 1, 1});
    LuminanceParameters l = block<LuminanceParameters>();
    l.input = {1, 0, 0, 1};
    miScalar luminance = 0;
    ASSERT_TRUE(call(createShader("keloVornLuminance", l), &luminance));
    EXPECT_FLOAT_EQ(luminance, 0.3f);
}

// A one-entry ramp holds its value everywhere.
template <typename Block> Block remapOf(const miColor& input, float inputMin, float inputMax) {
    Block b = block<Block>();
    b.input = input;
    b.inputMin = inputMin;
    b.inputMax = inputMax;
    b.outputMin = 0.1f;
    b.outputMax = 0.5f;
    // The ramps hold three different levels, so a channel that looked up the wrong ramp would show
    // in the result.
    b.ramp1 = {0, 1, {{0, 0.25f, RAMP_LINEAR}}};
    b.ramp2 = {0, 1, {{0, 0.5f, RAMP_LINEAR}}};
    b.ramp3 = {0, 1, {{0, 1.0f, RAMP_LINEAR}}};
    return b;
}

// The output range is 0.4 wide from 0.1, so levels 0.25, 0.5 and 1 land on 0.2, 0.3 and 0.5.
// Constant ramps make the result independent of the input colour. Alpha is expected as 0 although
// the input has 1.
TEST_F(ColorUtilitiesTest, RemapsGoThroughTheirRampsOntoTheOutputRange) {
    // An empty input range looks every ramp up at 0.
    expectColour(runColour("keloVornRemapColor", remapOf<RemapColorParameters>({0.3f, 0.6f, 0.9f, 1}, 2, 2)),
                 {0.25f * 0.4f + 0.1f, 0.5f * 0.4f + 0.1f, 1.0f * 0.4f + 0.1f, 0});
    // Hue 0.25, saturation 0.5, value 1 is (0.75, 1, 0.5).
    expectColour(runColour("keloVornRemapHsv", remapOf<RemapHsvParameters>({0.3f, 0.6f, 0.9f, 1}, 0, 1)),
                 {0.75f * 0.4f + 0.1f, 1.0f * 0.4f + 0.1f, 0.5f * 0.4f + 0.1f, 0});
}

TEST_F(ColorUtilitiesTest, BlendEvaluatesOnlyTheColoursItUses) {
    struct Case {
        miScalar blender;
        int color1Reads, color2Reads;
        miColor expected;
    };
    const miColor c1{0.5f, 0.25f, 1.0f, 1.0f};
    const miColor c2{0.1f, 0.2f, 0.3f, 0.4f};
    const Case cases[] = {
        {0.0f, 0, 1, c2},
        {1.0f, 1, 0, c1},
        {2.0f, 1, 1, {0.9f, 0.3f, 1.7f, 1.6f}},
    };
    for (const Case& c : cases) {
        BlendParameters b = block<BlendParameters>();
        b.blender = c.blender;
        const miTag blend = createShader("keloVornBlend", b);
        // The colours are left at zero in the block and supplied only by connection, so a right
        // result shows that the connected values were used.
        connectValue(blend, offsetof(BlendParameters, color1), c1);
        connectValue(blend, offsetof(BlendParameters, color2), c2);
        miColor result{};
        ASSERT_TRUE(call(blend, &result));
        expectColour(result, c.expected);
        EXPECT_EQ(evaluations(blend, offsetof(BlendParameters, color1)), c.color1Reads) << c.blender;
        EXPECT_EQ(evaluations(blend, offsetof(BlendParameters, color2)), c.color2Reads) << c.blender;
    }
}

} // namespace
