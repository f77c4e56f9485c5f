// The values of the ten render passes, each shader run on a contributing
// object: ambient occlusion with its options record and output modes, camera
// depth with its remap, incidence, the motion vectors, normals in their
// spaces, texture coordinates; and the declared parameter layouts.
#include "render_pass_test.h"
#include "shader_declarations.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

namespace {

using vorn::test::TraceAnswer;

// Runs pass shaders on a contributing object and compares what they leave in the pass buffer with
// values worked out by hand. A test sets up the renderer's state, camera or service answers, fills
// a parameter block and usually hands it to valueOf, which clears the pass, creates the shader,
// runs it and reads the pass back. State changes must therefore come before that call. Most tests
// are tables whose rows share one fixture, so each row has to set every piece of state that it
// depends on.
constexpr miColor unoccluded{0.8f, 0.6f, 0.4f, 0.3f};
// Both custom colours have alphas, 0.3 and 0.9, that appear in no expected result: the pass alpha
// comes out as 1 or as the exposure, so a blend of these alphas would be noticed.
constexpr miColor occluded{0.2f, 0.1f, 0.0f, 0.9f};

void expectNear(const miColor& actual, const miColor& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f);
    EXPECT_NEAR(actual.g, expected.g, 1e-6f);
    EXPECT_NEAR(actual.b, expected.b, 1e-6f);
    EXPECT_NEAR(actual.a, expected.a, 1e-6f);
}

// Leaves alpha unchecked, since a vector has no fourth component to compare it with.
void expectNear(const miColor& actual, const miVector& expected) {
    EXPECT_NEAR(actual.r, expected.x, 1e-5f);
    EXPECT_NEAR(actual.g, expected.y, 1e-5f);
    EXPECT_NEAR(actual.b, expected.z, 1e-5f);
}

class PassComputationTest : public vorn::test::RenderPassTest {
  protected:
    void SetUp() override {
        RenderPassTest::SetUp();
        // An instance without user data has no pass mask, so the object contributes and the shader
        // computes its value.
        shadeInstance(nullptr);
    }

    // Creates the shader, runs it once and answers the pass value.
    template <typename Block> miColor valueOf(const char* shader, const Block& block) {
        // A pass writes just the channels of its value type, so the others keep what was there.
        // Starting from zero lets the tables expect 0 in them and stops one row's result from
        // leaking into the next.
        setPass({0.0f, 0.0f, 0.0f, 0.0f});
        run(createShader(shader, block));
        return pass();
    }

    static AmbientOcclusionParameters customOcclusion(miInteger outputMode, bool exposureInAlpha = false) {
        auto block = withHead<AmbientOcclusionParameters>(head());
        block.useCustomSettings = miTRUE;
        block.unoccludedColor = unoccluded;
        block.occludedColor = occluded;
        block.outputMode = outputMode;
        block.exposureInAlpha = exposureInAlpha ? miTRUE : miFALSE;
        return block;
    }

    // The camera and object instances turn and scale their spaces.
    void useDistinctSpaces() {
        // World to camera: world z becomes camera x.
        const miMatrix toCamera = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        // The inverse of toCamera, here simply its transpose: camera x goes back to world z. Both
        // directions are stored so that the instance stays consistent whichever one a conversion
        // uses.
        const miMatrix fromCamera = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
        miInstance& cameraInstance = item<miInstance>(cameraInstanceTag());
        std::copy(std::begin(toCamera), std::end(toCamera), cameraInstance.toObject);
        std::copy(std::begin(fromCamera), std::end(fromCamera), cameraInstance.toWorld);
        // The object is twice as large as its own space.
        const miMatrix toObject = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
        // The factor of 2 separates directions from normals. A direction goes to object space by
        // toObject and is halved, while a normal goes by the transposed inverse and is doubled,
        // which NormalInEachSpace relies on.
        const miMatrix fromObject = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
        // Needs an instance in the state, which SetUp has already provided.
        miInstance& object = item<miInstance>(state()->instance);
        std::copy(std::begin(toObject), std::end(toObject), object.toObject);
        std::copy(std::begin(fromObject), std::end(fromObject), object.toWorld);
    }
};

TEST_F(PassComputationTest, AmbientOcclusionColours) {
    struct Case {
        const char* what;
        AmbientOcclusionParameters block;
        miScalar occlusion;
        std::optional<miVector> direction; // returned by the renderer
        miColor expected;
    };
    // Sets an output mode without switching the custom settings on. The expected value is the grey
    // exposure 0.5, where an obeyed mode 2 would give {0.5, 0.5, 1}.
    auto ignoredMode = withHead<AmbientOcclusionParameters>(head());
    ignoredMode.outputMode = 2;
    // Exposure is 1 - occlusion. Blending gives occluded + exposure x (unoccluded - occluded): at
    // occlusion 0.75 red is 0.2 + 0.25 x 0.6 = 0.35. An occlusion of -0.5 makes the exposure 1.5,
    // which is limited to 1. Directions are stored as 0.5 + 0.5 x d, so an unnormalised world z of
    // 3 gives 2, while the camera and object modes normalise first and stay within 0 to 1.
    const Case cases[] = {
        {"defaults, nothing occluded", withHead<AmbientOcclusionParameters>(head()), 0.0f, {}, {1, 1, 1, 1}},
        {"defaults, fully occluded", withHead<AmbientOcclusionParameters>(head()), 1.0f, {}, {0, 0, 0, 0}},
        {"defaults, exposure 0.25",
         withHead<AmbientOcclusionParameters>(head()),
         0.75f,
         {},
         {0.25f, 0.25f, 0.25f, 1}},
        {"defaults ignore the custom words", ignoredMode, 0.5f, miVector{0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}},
        {"blend", customOcclusion(0), 0.5f, {}, {0.5f, 0.35f, 0.2f, 1}},
        {"blend, exposure in alpha", customOcclusion(0, true), 0.75f, {}, {0.35f, 0.225f, 0.1f, 0.25f}},
        {"blend, fully occluded", customOcclusion(0, true), 1.0f, {}, {0.2f, 0.1f, 0.0f, 0.0f}},
        {"blend, nothing occluded", customOcclusion(0, true), 0.0f, {}, {0.8f, 0.6f, 0.4f, 1.0f}},
        {"blend, exposure above 1", customOcclusion(0), -0.5f, {}, {0.8f, 0.6f, 0.4f, 1.0f}},
        {"unknown mode blends", customOcclusion(7), 0.5f, {}, {0.5f, 0.35f, 0.2f, 1}},
        {"world direction", customOcclusion(2), 0.5f, miVector{0, 0, 1}, {0.5f, 0.5f, 1.0f, 1}},
        {"world direction, not normalised",
         customOcclusion(2, true),
         0.5f,
         miVector{0, 0, 3},
         {0.5f, 0.5f, 2.0f, 0.5f}},
        {"camera direction, normalised", customOcclusion(3), 0.0f, miVector{0, 0, 3}, {1.0f, 0.5f, 0.5f, 1}},
        {"object direction, normalised", customOcclusion(4), 0.0f, miVector{0, 0, 3}, {0.5f, 0.5f, 1.0f, 1}},
        {"zero direction stays zero", customOcclusion(3), 0.0f, miVector{0, 0, 0}, {0.5f, 0.5f, 0.5f, 1}},
    };
    // With identity matrices the world, camera and object modes could not be told apart. Here the
    // direction {0, 0, 3} points along x in camera space and along z in object space.
    useDistinctSpaces();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serviceAnswers().occlusion = c.occlusion;
        serviceAnswers().occlusionDirection = c.direction;
        expectNear(valueOf("keloPassAmbientOcclusion", c.block), c.expected);
    }
}

TEST_F(PassComputationTest, AmbientOcclusionLitByTheEnvironment) {
    serviceAnswers().occlusion = 0.5f;
    serviceAnswers().occlusionDirection = miVector{0.0f, 1.0f, 0.0f};
    tracing().queueTrace(TraceAnswer{{0.5f, 1.0f, 0.25f, 0.0f}});
    // The expected colour is occluded + exposure x unoccluded x environment: red 0.2 + 0.5 x 0.8 x
    // 0.5 = 0.4, green 0.1 + 0.5 x 0.6 x 1 = 0.4, blue 0 + 0.5 x 0.4 x 0.25 = 0.05.
    expectNear(valueOf("keloPassAmbientOcclusion", customOcclusion(1)), miColor{0.4f, 0.4f, 0.05f, 1.0f});
    EXPECT_EQ(state()->child->type, miRAY_ENVIRONMENT);
    EXPECT_EQ(state()->child->dir.y, 1.0f) << "along the returned direction";
}

TEST_F(PassComputationTest, AmbientOcclusionOptionsRecord) {
    state()->dir = {0.6f, 0.0f, -0.8f};
    // Has to agree with dir, because the reflection is dir - 2 x dot_nd x normal. For a normal of
    // {0, 0, 1} that is {0.6, 0, 0.8}, clearly different from the normal itself.
    state()->dot_nd = -0.8f;
    miVector reflected{};
    mi_reflection_dir(&reflected, state());

    struct Options {
        miInteger rays;
        miVector normal;
        miScalar word5, word6, word8;
        miInteger word9;
    };
    struct Case {
        const char* what;
        bool custom;
        miInteger rayCount;
        miScalar word5, word6, word8;
        miInteger word9;
        bool reflection;
        Options expected;
    };
    const miVector n = state()->normal;
    // A block word replaces its default only when it is positive, except for the ray count, where
    // any value but 0 is passed on, so -7 arrives as -7. In the first row every word is set but
    // the custom settings are off, and so even the reflection switch has no effect.
    const Case cases[] = {
        {"defaults", false, 9, 0.5f, 2.0f, 3.0f, 4, true, {-1, n, -2.0f, 1.0f, -1.0f, -1}},
        {"zero and negative words keep the defaults",
         true,
         0,
         0.0f,
         -1.0f,
         0.0f,
         -4,
         false,
         {-1, n, -2.0f, 1.0f, -1.0f, -1}},
        {"positive words replace them", true, 12, 0.5f, 2.0f, 3.0f, 4, false, {12, n, 0.5f, 2.0f, 3.0f, 4}},
        {"a negative ray count is passed on",
         true,
         -7,
         0.0f,
         0.0f,
         0.0f,
         0,
         false,
         {-7, n, -2.0f, 1.0f, -1.0f, -1}},
        {"around the reflection direction",
         true,
         0,
         0.0f,
         0.0f,
         0.0f,
         0,
         true,
         {-1, reflected, -2.0f, 1.0f, -1.0f, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto block = withHead<AmbientOcclusionParameters>(head());
        block.useCustomSettings = c.custom ? miTRUE : miFALSE;
        block.rayCount = c.rayCount;
        block.optionWord5 = c.word5;
        block.optionWord6 = c.word6;
        block.optionWord8 = c.word8;
        block.optionWord9 = c.word9;
        block.useReflectionDirection = c.reflection ? miTRUE : miFALSE;
        // The pass value is of no interest here; the run is needed so that the service records the
        // options it was called with.
        valueOf("keloPassAmbientOcclusion", block);
        const std::optional<miAmbientOcclusionOptions> options = serviceAnswers().lastOcclusionOptions();
        // Stops the test before an empty optional is dereferenced, should the shader not have
        // called the service.
        ASSERT_TRUE(options.has_value());
        EXPECT_EQ(options->size, 48u);
        EXPECT_EQ(options->rays, c.expected.rays);
        EXPECT_EQ(options->normal.x, c.expected.normal.x);
        EXPECT_EQ(options->normal.y, c.expected.normal.y);
        EXPECT_EQ(options->normal.z, c.expected.normal.z);
        EXPECT_EQ(options->cosineSpread, c.expected.word5);
        EXPECT_EQ(options->scale, c.expected.word6);
        // This, indirectFlag and spread are expected at -1 in every row, whatever the block holds.
        EXPECT_EQ(options->maxDistance, -1.0f);
        EXPECT_EQ(options->falloff, c.expected.word8);
        EXPECT_EQ(options->cacheFlag, c.expected.word9);
        EXPECT_EQ(options->indirectFlag, -1);
        EXPECT_EQ(options->spread, -1.0f);
    }
}

TEST_F(PassComputationTest, CameraDepth) {
    struct Case {
        const char* what;
        bool remap;
        miScalar nearDepth, farDepth, outputMin, outputMax;
        miScalar distance;
        miScalar expected;
    };
    // Remapping takes (distance - near) / (far - near) onto the output range: 5 within 0 to 10 is
    // 0.5, which on 2 to 4 gives 3. With near above far it becomes a step at far: 5 lies beyond 4
    // and gives 1, while 4 itself and 3 give 0. With the output range inverted, 0.5 on 2 to 1
    // would be 1.5, but the result is the stated maximum, 1.
    const Case cases[] = {
        {"plain distance, whatever the range", false, 10.0f, 1.0f, 3.0f, 2.0f, 5.0f, 5.0f},
        {"remapped", true, 0.0f, 10.0f, 2.0f, 4.0f, 5.0f, 3.0f},
        {"beyond far", true, 0.0f, 10.0f, 0.0f, 1.0f, 15.0f, 1.0f},
        {"before near", true, 6.0f, 10.0f, 0.0f, 1.0f, 5.0f, 0.0f},
        {"near above far, beyond far", true, 20.0f, 4.0f, 0.0f, 1.0f, 5.0f, 1.0f},
        {"near above far, nearer", true, 20.0f, 4.0f, 0.0f, 1.0f, 3.0f, 0.0f},
        {"near above far, at far", true, 20.0f, 4.0f, 0.0f, 1.0f, 4.0f, 0.0f},
        {"minimum above maximum", true, 0.0f, 10.0f, 2.0f, 1.0f, 5.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto block = withHead<CameraDepthParameters>(head());
        block.remap = c.remap ? miTRUE : miFALSE;
        block.nearDepth = c.nearDepth;
        block.farDepth = c.farDepth;
        block.outputMin = c.outputMin;
        block.outputMax = c.outputMax;
        // The point lies off the axis at exactly the wanted length, since 0.6 and 0.8 make a unit
        // vector. A distance of 5 has z = -4, so a shader that used z alone would be caught.
        state()->point = {0.6f * c.distance, 0.0f, -0.8f * c.distance};
        EXPECT_NEAR(valueOf("keloPassCameraDepth", block).r, c.expected, 1e-5f);
    }
}

TEST_F(PassComputationTest, IncidenceAndCoverage) {
    // Incidence is 1 + dot_nd for a surface facing the ray, so -0.25 gives 0.75, and it stays at 1
    // once dot_nd is positive. Coverage is 1 at any angle.
    const std::pair<miScalar, miScalar> cases[] = {
        {-1.0f, 0.0f}, {-0.25f, 0.75f}, {0.0f, 1.0f}, {0.5f, 1.0f}};
    for (const auto& [dotND, expected] : cases) {
        SCOPED_TRACE(dotND);
        state()->dot_nd = dotND;
        EXPECT_EQ(
            valueOf("keloPassIncidenceCameraNormal", withHead<IncidenceCameraNormalParameters>(head())).r,
            expected);
        EXPECT_EQ(valueOf("keloPassCoverage", withHead<CoverageParameters>(head())).r, 1.0f);
    }
}

TEST_F(PassComputationTest, MotionVectors) {
    state()->point = {0.0f, 0.0f, -1.0f};
    state()->motion = {0.25f, -0.125f, 0.5f};
    expectNear(valueOf("keloPassMotionVector3D", withHead<MotionVector3DParameters>(head())),
               miVector{0.25f, -0.125f, 0.5f});

    struct Case {
        const char* what;
        miInteger width, height;
        miScalar aspect;
        miScalar xScale; // of the raster displacement
    };
    // The x factor is aspect x height / width: 1 x 32 / 64 = 0.5 and 2 x 64 / 64 = 2. When either
    // size is 0 the factor is 1, which avoids a division by zero.
    const Case cases[] = {
        {"wide image", 64, 32, 1.0f, 0.5f},
        {"square pixels of a wide camera", 64, 64, 2.0f, 2.0f},
        {"no image height", 64, 0, 1.0f, 1.0f},
        {"no image width", 0, 64, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera().xResolution = c.width;
        camera().yResolution = c.height;
        camera().aspect = c.aspect;
        // The state's point plus its motion: -1 + 0.5 gives the z of -0.5. The change in depth
        // alters the projection too, so both ends have to be projected separately.
        const miVector moved{0.25f, -0.125f, -0.5f};
        miVector from{}, to{};
        mi_point_to_raster(state(), &from, &state()->point);
        mi_point_to_raster(state(), &to, &moved);
        const miColor motion = valueOf("keloPassMotionVector2D", withHead<MotionVector2DParameters>(head()));
        EXPECT_FALSE(std::isnan(motion.r));
        expectNear(motion, miVector{(to.x - from.x) * c.xScale, to.y - from.y, 0.0f});
    }
}

TEST_F(PassComputationTest, NormalisedMotionVectors) {
    // At depth 1 a 64-pixel square image is one unit wide: raster motion = 64 x world motion.
    state()->point = {0.0f, 0.0f, -1.0f};
    struct Case {
        const char* what;
        bool useImageSize;
        miScalar maxDisplacement, outputMin, outputMax;
        bool magnitudeInZ;
        miVector rasterMotion;
        miVector expected;
    };
    // Motion is divided by the largest displacement, limited to -1 to 1 and mapped onto the output
    // range: 5 / 10 gives 0.75 and -20 / 10 gives 0. With the image size, 64 replaces
    // maxDisplacement, so 5 gives (5 + 64) / 128. A largest displacement of 0 leaves just the
    // sign, or the middle for no motion. The z magnitude is the length of the mapped pair, which
    // is why a still point has sqrt(0.5) there and not 0.
    const Case cases[] = {
        {"no motion", false, 10.0f, 0.0f, 1.0f, true, {0, 0, 0}, {0.5f, 0.5f, std::sqrt(0.5f)}},
        {"mapped and clamped", false, 10.0f, 0.0f, 1.0f, false, {5, -20, 0}, {0.75f, 0.0f, 0.0f}},
        {"onto [-1, 1]", false, 10.0f, -1.0f, 1.0f, false, {5, 15, 0}, {0.5f, 1.0f, 0.0f}},
        {"image size", true, 1.0f, 0.0f, 1.0f, false, {5, -20, 0}, {69.0f / 128, 44.0f / 128, 0.0f}},
        {"no largest displacement", false, 0.0f, 0.0f, 1.0f, true, {5, -20, 0}, {1.0f, 0.0f, 1.0f}},
        {"no largest displacement, no motion", false, 0.0f, 0.0f, 1.0f, false, {0, 0, 0}, {0.5f, 0.5f, 0.0f}},
        {"inverted range clamps to its minimum",
         false,
         10.0f,
         1.0f,
         0.0f,
         false,
         {5, 0, 0},
         {1.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto block = withHead<MotionVector2DNormalizedParameters>(head());
        block.useImageSize = c.useImageSize ? miTRUE : miFALSE;
        block.maxDisplacement = c.maxDisplacement;
        block.outputMin = c.outputMin;
        block.outputMax = c.outputMax;
        block.magnitudeInZ = c.magnitudeInZ ? miTRUE : miFALSE;
        // Undoes the factor of 64 so that the table can state its motions in pixels.
        state()->motion = {c.rasterMotion.x / 64.0f, c.rasterMotion.y / 64.0f, 0.0f};
        expectNear(valueOf("keloPassMotionVector2DNormalized", block), c.expected);
    }
}

TEST_F(PassComputationTest, NormalisedMotionTakesTheImageSizeAtInit) {
    state()->point = {0.0f, 0.0f, -1.0f};
    state()->motion = {5.0f / 64.0f, 0.0f, 0.0f};
    auto block = withHead<MotionVector2DNormalizedParameters>(head());
    block.useImageSize = miTRUE;
    block.outputMax = 1.0f;
    // Creation is when the image size is taken, so the camera has to change after this line and
    // before the run; valueOf would do both at once. Had the shader read the new size, the result
    // would be (20 + 256) / 512, about 0.54, instead of 84 / 128, about 0.66.
    const miTag shader = createShader("keloPassMotionVector2DNormalized", block);
    camera().xResolution = 256; // the raster motion is now 20 pixels; m stays 64
    camera().yResolution = 256;
    run(shader);
    EXPECT_NEAR(pass().r, (20.0f + 64.0f) / 128.0f, 1e-6f);
}

TEST_F(PassComputationTest, NormalInEachSpace) {
    useDistinctSpaces();
    state()->normal = {0.0f, 0.0f, 1.0f};
    // Spaces 0 and 3 both leave the world normal as it is. Space 1 turns it to camera x, and space
    // 2 doubles it without normalising, so its length of 2 is intended.
    const std::pair<miInteger, miVector> cases[] = {
        {0, {0.0f, 0.0f, 1.0f}}, {1, {1.0f, 0.0f, 0.0f}}, {2, {0.0f, 0.0f, 2.0f}}, {3, {0.0f, 0.0f, 1.0f}}};
    for (const auto& [space, expected] : cases) {
        SCOPED_TRACE(space);
        auto block = withHead<NormalParameters>(head());
        block.space = space;
        expectNear(valueOf("keloPassNormal", block), expected);
    }
}

TEST_F(PassComputationTest, TextureCoordinatesAndLabel) {
    miVector coordinates[] = {{0.25f, 0.75f, 0.5f}, {0.9f, 0.9f, 0.9f}};
    auto withLabel = withHead<UVParameters>(head());
    withLabel.labelInZ = miTRUE;
    const miTag plain = createShader("keloPassUV", withHead<UVParameters>(head()));
    const miTag labelled = createShader("keloPassUV", withLabel);
    // The largest label has no exact float: it rounds up to 2 to the power of 32, the 4294967296
    // expected below.
    state()->label = 0xFFFFFFFFu;

    state()->texList = coordinates;
    state()->textureCount = 2;
    run(plain);
    // Takes u and v from the first coordinate set and drops its third component, 0.5.
    expectNear(pass(), miVector{0.25f, 0.75f, 0.0f});
    run(labelled);
    expectNear(pass(), miVector{0.25f, 0.75f, 4294967296.0f});

    // Without texture coordinates u and v become 0, yet the label is still written.
    state()->texList = nullptr;
    state()->textureCount = 0;
    state()->label = 7;
    run(labelled);
    expectNear(pass(), miVector{0.0f, 0.0f, 7.0f});
}

} // namespace
