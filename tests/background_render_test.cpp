// The background demo scene rendered end to end by vornrender and read back
// from the EXR: on the ground that takes the background, the beauty is the
// environment darkened by the shadows and the occlusion of the objects
// standing on it, as much as its matte pass says.
#include "render_run.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vorn::test::ExrReadback;
using vorn::test::ScratchDirectory;

const char* const rgb[] = {".R", ".G", ".B"};
const float sky[] = {0.45f, 0.6f, 0.85f};

TEST(BackgroundRender, TheGroundShowsTheBackgroundWhereTheMatteLeavesIt) {
    ScratchDirectory scratch;
    const vorn::test::RenderedScene rendered =
        vorn::test::renderSceneFile(scratch, VORN_BACKGROUND_SCENE, "background", "--spp 2");
    ASSERT_TRUE(rendered.ok);
    const ExrReadback& image = rendered.image;
    int mismatches = 0;
    int groundPixels = 0;
    int shadowedPixels = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool ground = image.at("beauty.A", x, y) > 0.999f && image.at("diffuse.R", x, y) == 0.0f;
            if (!ground) {
                continue;
            }
            ++groundPixels;
            const float matte = image.at("matte.R", x, y);
            shadowedPixels += matte > 0.5f;
            for (int c = 0; c < 3; ++c) {
                const float beauty = image.at(std::string("beauty") + rgb[c], x, y);
                const bool agrees =
                    std::fabs(beauty - sky[c] * (1.0f - matte)) < 1e-3f &&
                    std::fabs(beauty - image.at(vorn::test::channelOf("rgba", rgb[c]), x, y)) < 1e-4f;
                if (!agrees && ++mismatches <= 5) {
                    ADD_FAILURE() << "ground at " << x << ", " << y << rgb[c] << ": beauty " << beauty
                                  << ", matte " << matte;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(groundPixels, image.width * image.height / 3);
    EXPECT_GT(shadowedPixels, 50);
}

} // namespace
