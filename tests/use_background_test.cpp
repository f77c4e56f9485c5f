// The use-background material through scripted lights, occlusion answers,
// traced reflections and image-source records.
#include "kelo/keloVornBaseState.h"
#include "shaders/keloUseBackground.h"
#include "surface_fixture.h"

#include <cstring>

namespace vorn::test {
namespace {

// Shades the use-background material with distinct constant colours for each thing it can see, so
// the returned colour tells where it came from. The camera environment answers sky, an image
// source's material answers picture, and lights and specular colour are white, which leaves
// shadow, occlusion and reflectivity as plain factors. The fixture's SetUp prepares the view ray
// and the base state; each test then scripts its lights, traces or radiance answers before calling
// shade().
constexpr miColor sky{0.2f, 0.4f, 0.8f, 1.0f};
constexpr miColor picture{0.9f, 0.6f, 0.3f, 1.0f};
constexpr miColor white{1.0f, 1.0f, 1.0f, 1.0f};

// Parameters of the probeEnvironment shader, which serves both as the camera's environment and as
// the material of the image source.
struct ProbeEnvironmentParameters {
    miColor color;
};

// Defaults with full shadow mask and matte, and a mirror that returns half of what it sees. Value
// initialisation leaves the other members zero, among them the occlusion amount and the
// image-source array, so a test turns those on itself.
UseBackgroundParameters backgroundBlock() {
    UseBackgroundParameters block{};
    block.writeOperation = 1;
    block.writeFactor = 1.0f;
    block.shadowMask = 1.0f;
    block.reflectionLimit = 1;
    block.specularColor = white;
    block.reflectivity = 0.5f;
    block.matteOpacity = 1.0f;
    return block;
}

class UseBackgroundTest : public SurfaceFixture {
  protected:
    void SetUp() override {
        SurfaceFixture::SetUp();
        camera().environment = createShader("probeEnvironment", ProbeEnvironmentParameters{sky});
        baseStateField<miColor>(offsetof(VornBaseState, rayWeight)) = white;
        baseStateField<miScalar>(offsetof(VornBaseState, importanceLow)) = 0.0f;
        baseStateField<miScalar>(offsetof(VornBaseState, importanceHigh)) = 1.0f;
        state()->org = {0.0f, 0.0f, 5.0f};
        state()->dir = {0.0f, 0.0f, -1.0f};
        // The normal is at right angles to the view ray and points along the direction of the
        // shadowed probe lights.
        state()->normal = state()->normalGeom = {0.0f, 1.0f, 0.0f};
    }

    miTag background(const UseBackgroundParameters& block = backgroundBlock()) {
        return surface(block, "keloVornUseBackground");
    }

    // A probe-light sample with the light data's shadow fraction.
    void queueShadowed(miTag light, miScalar shadowFraction) {
        LightSample sample;
        sample.direction = {0.0f, 1.0f, 0.0f};
        sample.shader =
            createShader("probeLight", ProbeLightParameters{white, white, shadowFraction, 0, 1, 0});
        tracing().queueLightSample(light, sample);
    }

    // An image source: the square from (-1, -1) to (1, 1) at z = 0 whose
    // material answers `picture`; `doubles` of its corner block are stored.
    miTag imageSource(size_t doubles = 24) {
        const miTag materialTag = addItem<miMaterial>(miDB_MATERIAL);
        item<miMaterial>(materialTag).shader =
            createShader("probeEnvironment", ProbeEnvironmentParameters{picture});
        // The instance refers to its material through a list, here a stored item holding a single
        // tag, and materialIsList marks it as such.
        const miTag list = addItem<miTag>(miDB_STRING);
        item<miTag>(list) = materialTag;
        // Eight points of three doubles: the four corners of the square, then four points of the
        // unit square in the same order.
        const double corners[24] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0,
                                    0,  0,  0, 1, 0,  0, 1, 1, 0, 0,  1, 0};
        const miTag object = addItem<miObject>(miDB_OBJECT);
        // Passing 23 stores the block one double short, which the last test uses as a malformed
        // image source.
        item<miObject>(object).imageSourceCorners =
            addUserData(static_cast<const void*>(corners), doubles * sizeof(double));
        const miTag instance = addInstance(object);
        item<miInstance>(instance).material = list;
        item<miInstance>(instance).materialIsList = 1;
        return instance;
    }

    // The block with an image source in its array (stored after the block's words).
    struct WithImageSource {
        UseBackgroundParameters block;
        miTag element;
    };
    // Places the tag directly behind the parameter block, in one struct, so that both are copied
    // into the shader together.
    miTag backgroundOver(miTag source) {
        WithImageSource block{backgroundBlock(), source};
        // The array is addressed relative to its own storage member, in units of miTag, so the
        // byte distance from there to the element is divided by the size of a tag.
        block.block.imagePlanes.first =
            (offsetof(WithImageSource, element) - offsetof(UseBackgroundParameters, imagePlanes.storage)) /
            sizeof(miTag);
        block.block.imagePlanes.count = 1;
        return surface(block, "keloVornUseBackground");
    }
};

// With nothing to darken it the background comes through whole, with alpha 0 and no matte.
TEST_F(UseBackgroundTest, WithoutLightsAndOcclusionTheColourIsTheBackground) {
    const SurfaceShaderReturnType result = shade(background());
    expectRgba(result.color, {sky.r, sky.g, sky.b, 0.0f}, "colour");
    expectRgb(result.matteOpacity, black, "matte");
}

TEST_F(UseBackgroundTest, ShadowsDarkenTheBackgroundByTheShadowMask) {
    struct Case {
        miScalar shadowMask;
        miInteger mode;
        miScalar shade;
        miScalar matte;
    };
    // Under a fully shadowed light the shade is 1 - shadowMask and the matte is the mask itself: a
    // mask of 0.5 gives half the sky and a matte of 0.5. The last case repeats the full mask in
    // matte mode 1.
    for (const Case& c : {Case{1.0f, 0, 0.0f, 1.0f}, Case{0.0f, 0, 1.0f, 0.0f}, Case{0.5f, 0, 0.5f, 0.5f},
                          Case{1.0f, 1, 0.0f, 1.0f}}) {
        startOver();
        UseBackgroundParameters block = backgroundBlock();
        block.shadowMask = c.shadowMask;
        block.matteOpacityMode = c.mode;
        const miTag shader = background(block);
        queueShadowed(addLight(), 1.0f);
        const SurfaceShaderReturnType result = shade(shader);
        expectRgb(result.color, scaled(sky, c.shade), "shade " + std::to_string(c.shade));
        expectRgb(result.matteOpacity, grey(c.matte), "matte");
    }
}

TEST_F(UseBackgroundTest, SecondaryRaysAndShadowRaysSeeNothingUnlessTheScanlineFlagIsSet) {
    // The parent is a local copy that makes the ray a secondary one. It is unhooked at the end,
    // before the copy goes out of scope.
    miState parent = *state();
    state()->parent = &parent;
    state()->type = miRAY_REFLECT;
    const miTag shader = background();
    expectRgba(shade(shader).color, black, "reflected");
    state()->scanline = 1;
    expectRgba(shade(shader).color, {sky.r, sky.g, sky.b, 0.0f}, "scanline");
    // The scanline flag is still set here, so a shadow ray gets black whatever the flag says.
    state()->type = miRAY_SHADOW;
    expectRgba(shade(shader).color, black, "shadow ray");
    state()->parent = nullptr;
}

TEST_F(UseBackgroundTest, OcclusionScalesTheShadeByOneMinusItTimesTheAmount) {
    options().finalGather = 1;
    options().fgRays = 0; // cut to no ray by the importance: one is taken
    UseBackgroundParameters block = backgroundBlock();
    block.occlusionAmount = 0.5f;
    const miTag shader = background(block);
    // The occlusion arrives in the alpha of the average radiance. With an amount of 0.5 the shade
    // is 0.5 for no occlusion and 0.5 x 0.5 = 0.25 for half.
    for (const miScalar occlusion : {0.0f, 0.5f}) {
        serviceAnswers().averageRadiance = {0.0f, 0.0f, 0.0f, occlusion};
        expectRgb(shade(shader).color, scaled(sky, (1.0f - occlusion) * 0.5f), "occlusion");
    }
    const auto calls = serviceAnswers().radianceCalls();
    ASSERT_FALSE(calls.empty());
    ASSERT_GE(calls[0].options.size(), 8u);
    miInteger rays = 0;
    // The ray count is the second 4-byte word of the option block, hence the check for at least 8
    // bytes before it is read.
    std::memcpy(&rays, calls[0].options.data() + 4, sizeof rays);
    EXPECT_GE(rays, 1);
    expectRgba(baseStateField<miColor>(offsetof(VornBaseState, rayWeight)), white, "ray weight restored");
}

TEST_F(UseBackgroundTest, AMirrorReflectionAddsToTheColourAndItsPass) {
    prepareEveryPass();
    options().reflectionsOnly = 1;
    const miTag shader = background();
    TraceAnswer answer;
    // White specular colour times reflectivity 0.5 turns the 0.4 into 0.2, which is added to the
    // sky.
    answer.color = {0.4f, 0.4f, 0.4f, 1.0f};
    tracing().queueTrace(answer);
    const SurfaceShaderReturnType result = shade(shader);
    expectRgb(result.color, plus(sky, grey(0.2f)), "colour");
    expectRgba(pass(PASS_REFLECTION), {0.2f, 0.2f, 0.2f, 1.0f}, "reflection pass");
    expectRgb(pass(PASS_BEAUTY), result.color, "beauty pass");
}

TEST_F(UseBackgroundTest, AReflectionLimitOfZeroTracesNothing) {
    prepareEveryPass();
    options().reflectionsOnly = 1;
    UseBackgroundParameters block = backgroundBlock();
    block.reflectionLimit = 0;
    tracing().queueTrace(TraceAnswer{});
    shade(background(block));
    // The answer is still queued, so no ray was sent. The reflection pass is nevertheless written,
    // as black with alpha 1.
    EXPECT_EQ(tracing().pendingTraces(), 1u);
    expectRgba(pass(PASS_REFLECTION), {0.0f, 0.0f, 0.0f, 1.0f}, "reflection pass");
}

TEST_F(UseBackgroundTest, TheImageSourceIsSeenWhereTheRayMeetsItAndTheEnvironmentElsewhere) {
    struct Case {
        const char* what;
        miVector origin;
        miVector direction;
        size_t doubles;
        bool withChild;
        miColor expected;
    };
    const miVector down{0.0f, 0.0f, -1.0f};
    // Only the first ray meets the square at z = 0, at (0.2, 0.3). The others run parallel to its
    // plane, start beyond it, pass it at x = 3, or lack a full corner block or a child state, and
    // each falls back to the sky.
    for (const Case& c : {Case{"inside", {0.2f, 0.3f, 5.0f}, down, 24, true, picture},
                          Case{"parallel", {0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, 24, true, sky},
                          Case{"behind the origin", {0.0f, 0.0f, -5.0f}, down, 24, true, sky},
                          Case{"outside", {3.0f, 0.0f, 5.0f}, down, 24, true, sky},
                          Case{"a short corner block", {0.0f, 0.0f, 5.0f}, down, 23, true, sky},
                          Case{"no child state", {0.0f, 0.0f, 5.0f}, down, 24, false, sky}}) {
        startOver();
        const miTag source = imageSource(c.doubles);
        const miTag shader = backgroundOver(source);
        state()->org = c.origin;
        state()->dir = c.direction;
        // Saved so that it can be put back after the case that shades without a child state.
        miState* child = state()->child;
        if (!c.withChild) {
            state()->child = nullptr;
        }
        expectRgb(shade(shader).color, c.expected, c.what);
        state()->child = child;
        // Every access to the image source must be released again, also on the paths that give up
        // early.
        EXPECT_EQ(pins(source), 0) << c.what;
    }
}

} // namespace
} // namespace vorn::test
