// A first scene written from renderer/scene/FORMAT.md alone: a Phong sphere on
// a floor under a spot light, with beauty, diffuse and shadow passes, giving
// only the keys FORMAT.md calls required and where things are. The declared
// defaults make the material lit, visible and pass-writing and the light cast
// its shadow, and the frame-buffer state shader comes by default.
#include "render_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vorn::test::ScratchDirectory;

const char* const firstScene = R"({
  "camera": {
    "resolution": [32, 24],
    "transform": {"lookAt": {"from": [0, 2, 6], "to": [0, 0.5, 0], "up": [0, 1, 0]}},
    "frameBuffers": [{"frameBuffer": "beauty", "pass": "beauty"}, {"frameBuffer": "diffuse", "pass": "diffuse"},
                     {"frameBuffer": "shadow", "pass": "shadow"}]
  },
  "shaders": [
    {"name": "phong", "shader": "keloVornPhong"},
    {"name": "engine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "phong"}}},
    {"name": "spot", "shader": "keloVornSpotLight"}
  ],
  "materials": [{"name": "plastic", "shader": "engine"}],
  "lights": [{"name": "key", "shader": "spot",
              "transform": {"lookAt": {"from": [2, 6, 2], "to": [0, 0, 0], "up": [0, 1, 0]}}}],
  "objects": [{"name": "ball", "sphere": {"center": [0, 1, 0], "radius": 1}, "material": "plastic"},
              {"name": "floor", "plane": {"point": [0, 0, 0], "normal": [0, 1, 0]}, "material": "plastic"}]
})";

float brightest(const vorn::test::ExrReadback& image, const std::string& layer) {
    float most = 0.0f;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (const char* c : {".R", ".G", ".B"}) {
                most = std::max(most, vorn::test::channelAt(image, layer, c, x, y));
            }
        }
    }
    return most;
}

TEST(FirstScene, APhongSphereUnderASpotLightFromTheRequiredKeysIsLitWithItsPasses) {
    ScratchDirectory scratch;
    const vorn::test::RenderedScene rendered =
        vorn::test::renderSceneFile(scratch, scratch.write("first.json", firstScene), "first");
    ASSERT_TRUE(rendered.ok);
    EXPECT_GT(brightest(rendered.image, "beauty"), 0.3f);
    EXPECT_GT(brightest(rendered.image, "diffuse"), 0.2f);
    EXPECT_GT(brightest(rendered.image, "shadow"), 0.1f);
}

} // namespace
