// Ray and sample counts a parameter block gives are clamped by the library
// itself: a render asking for 2^31 - 1 refraction rays, shadow rays or scatter
// points finishes, with the image of the documented maximum, and says so once
// per shader instance.
#include "foundation/keloCountLimits.h"
#include "render_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vorn::test::ExrReadback;
using vorn::test::runVornrender;
using vorn::test::ScratchDirectory;

// A clear, blurred-refracting, scattering Lambert ball over a floor, lit by a
// soft-shadowed sun; the three counts come from the caller.
std::string scene(miInteger refractionRays, miInteger shadowRays, miInteger scatterDensity) {
    return R"({
  "options": {"threads": 2, "stateShaders": ["frameBufferState"]},
  "base": {"refractionBlurDepthLimit": 1},
  "camera": {"resolution": [4, 3], "transform": {"lookAt": {"from": [0, 1, 4], "to": [0, 0, 0], "up": [0, 1, 0]}}},
  "shaders": [
    {"name": "frameBufferState", "shader": "keloFrameBufferState"},
    {"name": "glass", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.8, 0.6, 0.4], "transparency": [0.9, 0.9, 0.9], "diffuse": 0.8,
                    "matteOpacityMode": 1, "matteOpacity": 1,
                    "refractiveIndex": 1.3, "traceRefractions": true, "refractionLimit": 4, "refractionBlur": 0.5,
                    "refractionBlurLimit": 4, "refractionRays": )" +
           std::to_string(refractionRays) + R"(, "scatterColor": [1, 1, 1], "scatterRadius": 0.5,
                    "scatterDensity": )" +
           std::to_string(scatterDensity) + R"(, "scatterLimit": 2}},
    {"name": "ground", "shader": "keloVornLambert",
     "parameters": {"writeOperation": 1, "color": [0.7, 0.7, 0.7], "matteOpacityMode": 1, "matteOpacity": 1,
                    "diffuse": 1, "refractiveIndex": 1}},
    {"name": "glassEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "glass"}}},
    {"name": "groundEngine", "shader": "keloVornShadingEngine", "parameters": {"surfaceShader": {"connect": "ground"}}},
    {"name": "sunLight", "shader": "keloVornDirectionalLight",
     "parameters": {"colour": [1, 1, 1], "intensity": 1, "emitDiffuse": true, "useRayTraceShadows": true,
                    "shadowColour": [0, 0, 0], "shadowRays": )" +
           std::to_string(shadowRays) + R"(, "rayDepthLimit": 4, "lightAngle": 10}}
  ],
  "materials": [{"name": "glass", "shader": "glassEngine"}, {"name": "ground", "shader": "groundEngine"}],
  "lights": [{"name": "sun", "shader": "sunLight", "kind": "directional", "transform": {"rotate": [-60, 20, 0]}}],
  "objects": [
    {"name": "ball", "sphere": {"center": [0, 0, 0], "radius": 0.8}, "material": "glass"},
    {"name": "floor", "plane": {"point": [0, -0.8, 0], "normal": [0, 1, 0]}, "material": "ground"}
  ]
})";
}

struct Rendered {
    ExrReadback image;
    std::string messages;
};

// Runs the renderer in its own scratch directory, so one run's image cannot be read as another's.
// The output is named after the scene file: scene.json gives out/scene.exr. The checks are EXPECT
// because ASSERT needs a function returning void, so a failed run still returns a Rendered to the
// caller.
Rendered rendered(const std::string& text) {
    ScratchDirectory scratch;
    const auto run = runVornrender(scratch, "'" + scratch.write("scene.json", text) + "' -o '" +
                                                scratch.file("out") + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Rendered result;
    result.messages = run.err;
    std::string error;
    EXPECT_TRUE(vorn::test::readExr(scratch.file("out/scene.exr"), result.image, error)) << error;
    return result;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Moving on by one character also counts overlapping matches: "aa" occurs twice in "aaa". An
    // empty part would match at each position, giving the text's length plus one.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(CountLimits, AHugeCountRendersAsTheMaximum) {
    constexpr miInteger huge = 2147483647;
    const struct {
        const char* count;
        std::string asked;
        std::string most;
    } cases[] = {
        {"refractionRays", scene(huge, 2, 2), scene(kelo::mostBlurRays, 2, 2)},
        {"shadowRays", scene(2, huge, 2), scene(2, kelo::mostShadowRays, 2)},
        {"scatterDensity", scene(2, 2, huge), scene(2, 2, kelo::mostScatterDensity)},
    };
    for (const auto& limit : cases) {
        const Rendered asked = rendered(limit.asked);
        const Rendered most = rendered(limit.most);
        // The comparison is exact, so sampling must repeat itself from run to run, also with the
        // scene's two threads.
        EXPECT_EQ(asked.image.pixels, most.image.pixels) << limit.count;
        // Two empty images would compare equal, so the check above proves nothing without this
        // one.
        EXPECT_FALSE(asked.image.pixels.empty()) << limit.count;
        // The text spells out 1024 for each of the three limits instead of using the kelo
        // constants, so changing one of those means changing this too.
        const std::string warning = "warning: KeloShaderSDK(): " + std::string(limit.count) +
                                    " is 2147483647, more than the most of 1024; 1024 are used.\n";
        EXPECT_EQ(occurrences(asked.messages, warning), 1u) << asked.messages;
        // The maximum itself is allowed: 1024 must pass without a warning, and only a larger count
        // is reported.
        EXPECT_EQ(most.messages.find("warning:"), std::string::npos) << most.messages;
    }
}

} // namespace
