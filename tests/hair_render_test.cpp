// The hair demo scene rendered end to end by vornrender and read back from the
// EXR: fur and hair strands are hit, and their passes recombine into the
// beauty, which is the image.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vorn::test::ExrReadback;
using vorn::test::ScratchDirectory;

const char* const rgb[] = {".R", ".G", ".B"};

TEST(HairRender, TheStrandsPassesRecombineIntoTheBeauty) {
    ScratchDirectory scratch;
    const vorn::test::RenderedScene rendered =
        vorn::test::renderSceneFile(scratch, VORN_HAIR_SCENE, "hair", "--spp 1");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    int mismatches = 0;
    int strandPixels = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            strandPixels += image.at("ambient.R", x, y) > 0.0f || image.at("specular.R", x, y) > 0.0f;
            for (const char* c : rgb) {
                const std::string channel(c);
                const float beauty = image.at("beauty" + channel, x, y);
                float sum = 0.0f;
                for (const char* layer : {"ambient", "diffuse", "specular", "indirect"}) {
                    sum += image.at(layer + channel, x, y);
                }
                const float removed = image.at("beautyNoShadow" + channel, x, y) - beauty;
                const bool agrees = std::fabs(beauty - sum) < 1e-4f &&
                                    std::fabs(beauty - image.at("rgba" + channel, x, y)) < 1e-4f &&
                                    std::fabs(image.at("shadow" + channel, x, y) - removed) < 1e-4f;
                if (!agrees && ++mismatches <= 5) {
                    ADD_FAILURE() << "passes disagree at " << x << ", " << y << channel << ": beauty "
                                  << beauty << ", components " << sum << ", shadow "
                                  << image.at("shadow" + channel, x, y) << " of " << removed;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(strandPixels, image.width * image.height / 20);
}

} // namespace
