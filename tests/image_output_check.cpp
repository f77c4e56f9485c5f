// The image writers, checked by reading the files back with an outside client.
#include "bitmap_font.h"
#include "contact_sheet.h"
#include "exr_readback.h"
#include "exr_writer.h"
#include "label_colours.h"
#include "png_writer.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace vorn::output;
using vorn::test::commandOutput;

// Fills a 4 by 2 layer of interleaved RGBA, so channel c of pixel (x, y) holds scale * ((y * 4 +
// x) * 4 + c). With a nonzero scale no two values are equal, so a swapped channel, row or pixel
// shows up when the file is read back.
ImageLayer gradient(const std::string& name, float scale) {
    ImageLayer layer{name, 4, 2, std::vector<float>(4 * 2 * 4), {}, false};
    for (size_t i = 0; i < layer.rgba.size(); ++i) {
        layer.rgba[i] = scale * static_cast<float>(i);
    }
    return layer;
}

// A label layer of the labels 0, 1, 2, ... in pixel order.
ImageLayer labelLayer(const std::string& name) {
    ImageLayer layer{name, 4, 2, {}, std::vector<uint32_t>(4 * 2), true};
    for (size_t i = 0; i < layer.labels.size(); ++i) {
        layer.labels[i] = static_cast<uint32_t>(i);
    }
    return layer;
}

// Gives each test a directory of its own, named after the running test so that tests of one run
// don't meet in the same files. TearDown also runs after a failed ASSERT, so the files go away
// either way.
class ImageOutput : public ::testing::Test {
  protected:
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("vorn-image-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(directory); }
    void TearDown() override { std::filesystem::remove_all(directory); }
};

TEST_F(ImageOutput, MultiLayerExrHoldsEveryLayerAsFloatChannels) {
    const auto path = (directory / "passes.exr").string();
    std::string error;
    ASSERT_TRUE(writeMultiLayerExr(path, {gradient("beauty", 0.5f), gradient("diffuse", 0.25f)}, {}, error))
        << error;

    vorn::test::ExrReadback image;
    ASSERT_TRUE(vorn::test::readExr(path, image, error)) << error;
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    // Two layers of four channels each. This is an ASSERT because the lookups below rely on the
    // channels being there.
    ASSERT_EQ(image.channels.size(), 8u);
    // Pixel (1, 1) is element 5: its red is the scale times 20, its alpha the scale times 23.
    EXPECT_FLOAT_EQ(image.at("diffuse.R", 1, 1), 5.0f);
    EXPECT_FLOAT_EQ(image.at("beauty.A", 1, 1), 11.5f);
}

TEST_F(ImageOutput, ALabelLayerIsOneUnsignedIntegerChannel) {
    const auto path = (directory / "labels.exr").string();
    std::string error;
    ASSERT_TRUE(writeMultiLayerExr(path, {gradient("beauty", 0.5f), labelLayer("ids")}, {}, error)) << error;
    vorn::test::ExrReadback image;
    ASSERT_TRUE(vorn::test::readExr(path, image, error)) << error;
    // Four float channels for the colour layer and a single one for the labels: 4 + 1 = 5.
    ASSERT_EQ(image.channels.size(), 5u);
    EXPECT_EQ(image.formats.at("ids.label"), "uint");
    EXPECT_EQ(image.formats.at("beauty.R"), "float");
    std::vector<uint32_t> labels;
    ASSERT_TRUE(vorn::test::readExrLabels(path, "ids.label", (directory / "ids.exr").string(), labels, error))
        << error;
    EXPECT_EQ(labels, labelLayer("ids").labels);
}

TEST_F(ImageOutput, LabelsPreviewInFalseColoursOfTheirOwn) {
    const RgbPicture preview = previewOf(labelLayer("ids"));
    // The set drops repeated colours, so a size of 8 over the 4 by 2 pixels proves that no two
    // labels share one.
    std::set<std::array<uint8_t, 3>> colours;
    for (int y = 0; y < preview.height; ++y) {
        for (int x = 0; x < preview.width; ++x) {
            const uint8_t* rgb = preview.pixel(x, y);
            colours.insert({rgb[0], rgb[1], rgb[2]});
        }
    }
    EXPECT_EQ(colours.size(), 8u) << "eight labels, eight colours";
    EXPECT_TRUE(colours.count({0, 0, 0})) << "label 0 is black";
    // The label lies above 2147483647, the largest signed 32-bit value, so it also covers the
    // upper half of the unsigned range.
    const std::array<uint8_t, 3> large = labelColour(4000000000u);
    EXPECT_GT(std::max({large[0], large[1], large[2]}), 100) << "a large label is as visible as a small one";
}

// Previews carry the sRGB curve: linear near black, the 1 / 2.4 power above.
TEST_F(ImageOutput, PreviewsAreEncodedWithTheSrgbCurve) {
    const float linear[] = {-1.0f, 0.0f, 0.002f, 0.18f, 0.5f, 1.0f, 4.0f};
    // Values outside 0 to 1 clamp to the ends. On the linear part 0.002 gives 0.002 * 12.92 * 255
    // = 6.6, rounded to 7; on the power part 0.18 gives about 117.6, rounded to 118.
    const uint8_t shown[] = {0, 0, 7, 118, 188, 255, 255};
    ImageLayer layer{"ramp", 7, 1, std::vector<float>(7 * 4, 1.0f), {}, false};
    for (int x = 0; x < 7; ++x) {
        layer.rgba[static_cast<size_t>(x) * 4] = linear[x];
    }
    const RgbPicture preview = previewOf(layer);
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(preview.pixel(x, 0)[0], shown[x]) << linear[x];
    }
}

TEST_F(ImageOutput, LabelTextKeepsItsCase) {
    const uint8_t white[3] = {255, 255, 255};
    // Draws on a fresh black picture two glyphs wide and returns its bytes, so two texts compare
    // equal only if they light exactly the same pixels.
    const auto drawn = [&](const std::string& text) {
        RgbPicture picture{glyphAdvance * 2, glyphHeight,
                           std::vector<uint8_t>(glyphAdvance * 2 * glyphHeight * 3)};
        drawText(picture, 0, 0, text, white);
        return picture.rgb;
    };
    for (const char* pair : {"aA", "eE", "zZ", "gG"}) {
        EXPECT_NE(drawn(std::string(1, pair[0])), drawn(std::string(1, pair[1]))) << pair;
    }
    // The same two letters in the other order must differ, which fails if the glyphs were drawn on
    // top of each other.
    EXPECT_NE(drawn("ab"), drawn("ba"));
}

TEST_F(ImageOutput, MismatchedLayersAreRefusedWithAMessage) {
    ImageLayer small = gradient("small", 1.0f);
    // Only the declared width changes; the buffer still holds the 32 floats of a 4 by 2 layer. The
    // error text checked below shows that the disagreement with "beauty" is what gets reported.
    small.width = 2;
    std::string error;
    EXPECT_FALSE(
        writeMultiLayerExr((directory / "bad.exr").string(), {gradient("beauty", 1.0f), small}, {}, error));
    EXPECT_NE(error.find("differ in size"), std::string::npos);
    ImageLayer shortLabels = labelLayer("ids");
    // Leaves seven labels for eight pixels, so the layer contradicts its own size with no second
    // layer to compare against.
    shortLabels.labels.pop_back();
    EXPECT_FALSE(writeMultiLayerExr((directory / "bad.exr").string(), {shortLabels}, {}, error));
    // Both refused writes used this path, so one check covers both: a refusal leaves no file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(directory / "bad.exr"));
}

TEST_F(ImageOutput, PreviewAndContactSheetAreReadablePngs) {
    // The "normal" layer runs from 0 down to -31, which puts values below the displayable range
    // through the preview and the sheet.
    const std::vector<ImageLayer> layers = {gradient("beauty", 0.1f), gradient("normal", -1.0f),
                                            gradient("depth", 0.2f)};
    std::string error;
    const auto preview = (directory / "beauty.png").string();
    ASSERT_TRUE(writePng(preview, previewOf(layers[0]), error)) << error;
    const auto sheet = (directory / "sheet.png").string();
    const std::vector<RgbPicture> previews = {previewOf(layers[0]), previewOf(layers[1]),
                                              previewOf(layers[2])};
    ASSERT_TRUE(writePng(sheet, contactSheet(layers, previews), error)) << error;

    EXPECT_NE(commandOutput("oiiotool --info " + preview + " 2>&1").find("4 x    2"), std::string::npos);
    // Built again only to learn its width, so the test doesn't fix the layout of the sheet in a
    // number.
    const auto picture = contactSheet(layers, previews);
    EXPECT_NE(commandOutput("oiiotool --info " + sheet + " 2>&1").find(std::to_string(picture.width) + " x"),
              std::string::npos);
}

TEST_F(ImageOutput, ContactSheetNeedsAPreviewOfEachLayersSize) {
    const std::vector<ImageLayer> layers = {gradient("beauty", 0.1f), gradient("diffuse", 0.2f)};
    const RgbPicture preview = previewOf(layers[0]);
    const RgbPicture wrongSize{2, 2, std::vector<uint8_t>(2 * 2 * 3)};
    // In order: no previews, one too few, one of 2 by 2 against layers of 4 by 2, and an empty
    // picture. The sheet signals each refusal by an empty pixel buffer.
    const std::vector<std::vector<RgbPicture>> unfitting = {
        {}, {preview}, {preview, wrongSize}, {preview, {}}};
    for (const auto& previews : unfitting) {
        EXPECT_TRUE(contactSheet(layers, previews).rgb.empty()) << previews.size();
    }
    EXPECT_FALSE(contactSheet(layers, {preview, preview}).rgb.empty());
}

} // namespace
