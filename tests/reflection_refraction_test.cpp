// compute_refraction, compute_reflection and compute_irradiance through the
// stand-in renderer: the rays they trace (directions, indices of refraction,
// counts by importance), what they do with the answers, the frame-buffer
// levels of the next depth folded back, and the irradiance options handed to
// the renderer.
#include "shading_engine_fixture.h"

#include "kelo/keloIrradiance.h"
#include "kelo/keloReflection.h"
#include "kelo/keloRefraction.h"
#include "shading/keloObjectIrradianceOptions.h"

#include <cmath>
#include <cstring>

namespace {

using vorn::test::expectColor;
using vorn::test::grey;
using vorn::test::PassSpec;
using vorn::test::TraceAnswer;

// The tests use it as the colour a ray brings back, as a tint and as a specular colour. It
// multiplies to nothing, so an expected value then shows only the other factors.
constexpr miColor white{1.0f, 1.0f, 1.0f, 1.0f};

// The defaults make compute_refraction trace one unblurred ray, without fade, absorption or
// dispersion, so a test changes only the fields it is about.
struct RefractionInput {
    miInteger limit = 4;
    miScalar index = 1.5f;
    miInteger traceRequest = 1;
    // Halves whatever the ray brings back: a hit of 0.8 is expected as 0.4.
    miColor transparency = grey(0.5f, 0.5f);
    miInteger hide = 0;
    miScalar blur = 0.0f;
    miInteger blurLimit = 4;
    miInteger rays = 1;
    // A negative thickness caps no length, but the index still depends on the view angle. A test
    // that needs the index exactly as given sets 0 instead.
    miScalar thickness = -1.0f;
    miScalar fade = 0.0f;
    miScalar absorption = 0.0f;
    miInteger dispersion = 0;
};

// As for refraction, the defaults give one unblurred ray of full weight, so the expected result is
// the traced colour itself.
struct ReflectionInput {
    miScalar weight = 1.0f;
    miColor specular = white;
    miScalar glowIntensity = 0.0f;
    // With null, a ray that hits nothing is followed by an environment ray. With a colour, that
    // colour is evaluated and no second ray is traced.
    const miColor* reflectedColor = nullptr;
    miInteger limit = 4;
    miScalar blur = 0.0f;
    miInteger blurLimit = 4;
    miInteger rays = 1;
    miInteger hide = 0;
};

miScalar length(const miVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// |v x (0, 0, 1)| for a unit v: the sine of its angle to the z axis.
miScalar sineToZ(const miVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y) / length(v);
}

// Drives the exported functions directly with one prepared state. A test queues the answers of the
// coming traces, calls refract() or reflect(), then reads the result, the child state of the last
// trace and the frame-buffer levels.
class SecondaryRayTest : public vorn::test::ShadingEngineTest {
  protected:
    // The two passes give the state two frame-buffer records, the count 2 that refract() and
    // reflect() hand on. The direction has unit length since 0.3 x 0.3 + 1 = 1.09. Against the
    // normal (0, 0, 1) its dot product is just its z, about -0.958, so dot_nd must be set anew
    // whenever a test changes dir.
    void SetUp() override {
        ShadingEngineTest::SetUp();
        beginState({PassSpec{}, PassSpec{}});
        // A ray coming down at a slant onto a surface facing +z.
        incoming = {0.3f / std::sqrt(1.09f), 0.0f, -1.0f / std::sqrt(1.09f)};
        state()->dir = incoming;
        state()->dot_nd = incoming.z;
    }

    miColor refract(const RefractionInput& in, miColor* reportedTransparency = nullptr) {
        // The 9s are no value a test expects, so an output the function leaves unwritten fails the
        // comparison instead of passing as zero.
        miColor result{9, 9, 9, 9};
        miColor transparency{9, 9, 9, 9};
        const miVector normal{0.0f, 0.0f, 1.0f};
        const miScalar writeFactor = 1.0f;
        LIBRARY_EXPORT(compute_refraction)
        (&result, &transparency, &in.limit, &in.index, in.traceRequest, &in.transparency, in.hide, &in.blur,
         &in.blurLimit, &in.rays, &in.thickness, &in.fade, &in.absorption, &in.dispersion, &normal,
         state()->dot_nd, state(), 2, records(), table(), &writeFactor);
        // The transparency is always taken from the library, but only handed on to a test that
        // asks for it.
        if (reportedTransparency != nullptr) {
            *reportedTransparency = transparency;
        }
        return result;
    }

    // Works like refract(): the result is preset to 9 and the state, its two records and the pass
    // table come from the fixture. The ray weight and the levels stay as the call leaves them, so
    // a test that loops over cases resets what it compares.
    miColor reflect(const ReflectionInput& in) {
        miColor result{9, 9, 9, 9};
        const miVector normal{0.0f, 0.0f, 1.0f};
        const miScalar writeFactor = 1.0f;
        LIBRARY_EXPORT(compute_reflection)
        (&result, in.weight, &in.specular, in.glowIntensity, in.reflectedColor, &in.limit, &in.blur,
         &in.blurLimit, &in.rays, in.hide, &normal, state()->dot_nd, state(), 2, records(), table(),
         &writeFactor);
        return result;
    }

    PassTypeTable* table() {
        PassTypeTable* found = nullptr;
        // The export fills in two pointers, and this one only gives the second somewhere to go.
        // records() supplies the records themselves.
        FrameBufferRecord* ignored = nullptr;
        LIBRARY_EXPORT(getFrameBufferInfo)(state(), &found, &ignored);
        return found;
    }

    // A ray that hits an object `distance` away and returns `colour`.
    TraceAnswer hit(const miColor& colour, double distance = 5.0) {
        TraceAnswer answer;
        answer.color = colour;
        answer.distance = distance;
        // An instance other than 0 is what makes the answer a hit. Each call adds a new object and
        // instance to the fixture, so two answers never share one.
        answer.instance = addInstance(addItem<miObject>(miDB_OBJECT));
        return answer;
    }

    miVector incoming{};
};

// Each case sets the index of the medium the ray is in and compares the far index left in the
// state, the direction of the traced ray and the attenuation of its colour.
TEST_F(SecondaryRayTest, TheRefractiveIndexTakesTheMediumAndTheThicknessIntoAccount) {
    const miScalar c = 1.0f - 1.0f / std::sqrt(1.09f); // 1 - |N.I|
    struct Case {
        const char* name;
        miScalar currentIndex;
        miScalar thickness;
        miScalar absorption;
        miScalar farIndex;
        miScalar attenuation;
    };
    // In the first case the medium already has the surface's index 1.5, so the ray leaves it into
    // index 1. For the others c is about 0.0422 and c x c about 0.00178: thickness -0.5 gives
    // (-0.00178 - 0.5) x 0.5 + 1 = 0.7491, and thickness 0.5 gives 1.2509. The exponent -0.1
    // belongs to absorption 2 over the hit distance 5, which is 0.01 for each unit of both.
    const Case cases[] = {
        {"leaving the medium", 1.5f, 0.0f, 0.0f, 1.0f, 1.0f},
        {"thickness 0 caps the length at 0", 1.0f, 0.0f, 2.0f, 1.5f, 1.0f},
        // The view angle changes the index for a thickness other than 0; a
        // negative one caps no length.
        {"negative thickness", 1.0f, -0.5f, 2.0f, (2 * -0.5f * c * c - 0.5f) * 0.5f + 1.0f, std::exp(-0.1f)},
        {"positive thickness thins the shell", 1.0f, 0.5f, 0.0f, (2 * 0.5f * c * c + 0.5f) * 0.5f + 1.0f,
         1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        state()->iorIn = k.currentIndex;
        RefractionInput in;
        in.thickness = k.thickness;
        in.absorption = k.absorption;
        tracing().queueTrace(hit({0.8f, 0.6f, 0.4f, 1.0f}));
        miColor transparency{};
        const miColor result = refract(in, &transparency);
        EXPECT_NEAR(state()->ior, k.farIndex, 1e-5f);
        // The child is the state of the ray just traced. Its z must stay negative, since a
        // refracted ray goes on through the surface and only a reflected one turns back up.
        const miVector traced = state()->child->dir;
        EXPECT_NEAR(length(traced), 1.0f, 1e-5f);
        EXPECT_LT(traced.z, 0.0f);
        // When leaving the medium, for example, the sine grows from 0.287 to 1.5 x 0.287 = 0.431.
        EXPECT_NEAR(sineToZ(traced), k.currentIndex / k.farIndex * sineToZ(incoming), 1e-5f) << "Snell's law";
        expectColor(result, {0.4f * k.attenuation, 0.3f * k.attenuation, 0.2f * k.attenuation, 0.0f},
                    "result", 1e-5f);
        // The reported transparency is the parameter with alpha 0. The absorption dims the result
        // alone.
        expectColor(transparency, {0.5f, 0.5f, 0.5f, 0.0f}, "reported transparency");
    }
}

// Three answers are queued, one for each channel. In each of them the two channels that must be
// ignored hold 0.9, so a value taken from the wrong ray shows at once.
TEST_F(SecondaryRayTest, DispersionGivesEachChannelOnlyItsOwnRay) {
    RefractionInput in;
    in.dispersion = 1;
    in.thickness = 0.0f; // the index as given
    const miColor rayColours[3] = {{0.5f, 0.9f, 0.9f, 1}, {0.9f, 0.25f, 0.9f, 1}, {0.9f, 0.9f, 0.125f, 1}};
    const miColor transparencyBehind[3] = {
        {0.3f, 0.9f, 0.9f, 1}, {0.9f, 0.6f, 0.9f, 1}, {0.9f, 0.9f, 0.7f, 1}};
    std::vector<miScalar> indices;
    for (int k = 0; k < 3; ++k) {
        TraceAnswer answer = hit(rayColours[k]);
        // Runs in place of shading the hit surface, and only later, inside refract(). That is why
        // k is captured by value, while the arrays and the vector, which outlive the call, are
        // captured by reference.
        answer.standIn = [&, k](miColor* colour, miState* child) {
            indices.push_back(child->ior);
            // Leaves behind what a shader at the hit point would: its own transparency in the
            // shared base state. The caller has to read it after each ray and put the old value
            // back at the end.
            base().transparency = transparencyBehind[k];
            level(0, 1).passedValue = white; // what the next depth hands up
            *colour = rayColours[k];
            return miTRUE;
        };
        tracing().queueTrace(answer);
    }
    miColor transparency{};
    const miColor result = refract(in, &transparency);
    ASSERT_EQ(indices.size(), 3u);
    // The index grows by 4 percent of 1.5 from ray to ray: 1.5, 1.5 x 1.04 = 1.56 and 1.5 x 1.08 =
    // 1.62.
    EXPECT_FLOAT_EQ(indices[0], 1.5f);
    EXPECT_FLOAT_EQ(indices[1], 1.56f);
    EXPECT_FLOAT_EQ(indices[2], 1.62f);
    // Each channel is its own ray's value times the transparency 0.5, as in 0.5 x 0.5 = 0.25 for
    // red. The transparencies below follow the same way, as in 0.3 x 0.5 = 0.15.
    expectColor(result, {0.25f, 0.125f, 0.0625f, 0.0f}, "each channel from its own ray");
    expectColor(transparency, {0.15f, 0.3f, 0.35f, 0.0f}, "each channel's transparency from its own ray");
    // Each colour channel gets white x 0.5 from one ray, but alpha gets its 0.5 from all three,
    // hence 1.5.
    expectColor(level(0).value, {0.5f, 0.5f, 0.5f, 1.5f}, "each ray folds back its own channel");
    expectColor(base().transparency, grey(0.0f, 0.0f), "the accumulators are restored");
}

TEST_F(SecondaryRayTest, TotalInternalReflectionTracesAReflectionRay) {
    state()->iorIn = 1.5f;
    // A unit vector with sine 0.8 to the normal. Going from index 1.5 to 1 the refracted sine
    // would be 1.5 x 0.8 = 1.2, which no angle has, so the ray must be mirrored.
    const miVector slant{0.8f, 0.0f, -0.6f};
    state()->dir = slant;
    state()->dot_nd = slant.z;
    RefractionInput in;
    in.index = 1.0f;
    tracing().queueTrace(hit(white));
    refract(in);
    EXPECT_EQ(state()->child->type, miRAY_REFLECT);
    EXPECT_EQ(state()->child->reflectionLevel, 1);
    EXPECT_EQ(state()->ior, 1.0f) << "the index is the parameter's";
    EXPECT_NEAR(state()->child->dir.z, 0.6f, 1e-5f) << "mirrored above the surface";
}

// The hit lies 5 away. With fade 10 the factor is (1 - 5 / 10) squared = 0.25, and with fade 3 the
// hit is out of reach and gives 0. A miss counts as infinitely far, so any fade removes it, while
// without fade it keeps its full colour.
TEST_F(SecondaryRayTest, FadeAndMissesAttenuateTheRefraction) {
    struct Case {
        const char* name;
        miScalar fade;
        bool hits;
        miScalar attenuation;
        miColor beauty; // what reaches record 0 directly
    };
    const Case cases[] = {
        {"fade shorter than the hit", 3.0f, true, 0.0f, grey(0.0f, 0.0f)},
        {"fade beyond the hit", 10.0f, true, 0.25f, grey(0.0f, 0.0f)},
        {"a miss is far away", 10.0f, false, 0.0f, grey(0.0f, 0.0f)},
        {"a miss without fade", 0.0f, false, 1.0f, {0.4f, 0.3f, 0.2f, 0.5f}},
    };
    const miColor colour{0.8f, 0.6f, 0.4f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What is written into the beauty adds up in the level, so it has to be emptied before
        // each case.
        level(0) = FrameBufferLevel{};
        RefractionInput in;
        in.fade = c.fade;
        TraceAnswer answer = hit(colour);
        // Instance 0 turns the same answer into a miss that still carries its colour, so the cases
        // differ only in whether something was hit.
        answer.instance = c.hits ? answer.instance : 0;
        tracing().queueTrace(answer);
        const miColor result = refract(in);
        expectColor(result, {0.4f * c.attenuation, 0.3f * c.attenuation, 0.2f * c.attenuation, 0.0f},
                    "result");
        expectColor(level(0).value, c.beauty, "beauty written directly for a miss");
    }
}

// What is reported differs with the reason for not tracing: a hidden surface counts as fully
// transparent, an opaque one and one cut off by importance as not transparent at all, and one
// whose rays are merely switched off keeps its own 0.5.
TEST_F(SecondaryRayTest, RefractionTracesNothingForHiddenOpaqueOrUnimportantSurfaces) {
    struct Case {
        const char* name;
        RefractionInput in;
        bool traceOption;
        miScalar importanceLow;
        miColor reported;
    };
    RefractionInput hidden;
    hidden.hide = 1;
    RefractionInput opaque;
    opaque.transparency = grey(0.0f, 1.0f);
    RefractionInput notRequested;
    notRequested.traceRequest = 0;
    const Case cases[] = {
        {"hidden", hidden, true, 0.0f, white},
        {"opaque", opaque, true, 0.0f, grey(0.0f, 0.0f)},
        {"not requested", notRequested, true, 0.0f, grey(0.5f, 0.5f)},
        {"tracing off", RefractionInput{}, false, 0.0f, grey(0.5f, 0.5f)},
        {"below the importance cut-off", RefractionInput{}, true, 0.5f, grey(0.0f, 0.0f)},
    };
    // One answer serves all the cases, because none may take it. The count of 1 after each call
    // proves that no ray was traced.
    tracing().queueTrace(hit(white));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written in every round, so no case inherits them from the one before.
        options().trace = c.traceOption ? miTRUE : miFALSE;
        base().importanceLow = c.importanceLow;
        miColor reported{};
        expectColor(refract(c.in, &reported), grey(0.0f, 0.0f), "no refraction");
        expectColor(reported, c.reported, "reported transparency");
        EXPECT_EQ(tracing().pendingTraces(), 1u) << "no ray traced";
    }
    tracing().clear();
}

// Between the cut-offs the count runs in a line from 1 ray to the requested 8 and is cut to a
// whole number. Importance 0.5 gives (8 x 0.3 + 1 x 0.3) / 0.6 = 4.5, so 4 rays. Above the high
// cut-off it stays at 8.
TEST_F(SecondaryRayTest, TheNumberOfBlurredRaysFollowsTheImportance) {
    base().importanceLow = 0.2f;
    base().importanceHigh = 0.8f;
    base().reflectionBlurDepthLimit = 4;
    struct Case {
        miScalar importance;
        miScalar blur;
        miInteger mode; // query 142
        miInteger reflectionLevel;
        int rays;
    };
    const Case cases[] = {
        {0.2f + 1e-6f, 0.5f, 0, 0, 1},                        // at the low cut-off
        {0.5f, 0.5f, 0, 0, 4},                                // trunc((8 x 0.3 + 0.3) / 0.6)
        {0.8f, 0.5f, 0, 0, 8},                                // at the high cut-off
        {1.0f, 0.5f, 0, 0, 8},         {1.0f, 0.0f, 0, 0, 1}, // no blur
        {1.0f, 0.5f, 1, 0, 1},                                // simplified rendering mode
        {1.0f, 0.5f, 0, 4, 1},                                // at the blur depth limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.importance) + " blur " + std::to_string(c.blur));
        setQueryAnswer(miQ_RENDER_MODE, c.mode);
        state()->reflectionLevel = c.reflectionLevel;
        base().rayWeight = grey(c.importance);
        const miColor weightBefore = base().rayWeight;
        std::vector<miScalar> weights;
        // Ten answers are more than the 8 rays requested, so a count that is too high is seen in
        // the size of weights and not as an empty queue.
        for (int i = 0; i < 10; ++i) {
            TraceAnswer answer = hit(white);
            answer.standIn = [&](miColor* colour, miState*) {
                // The weight is noted while the ray is being traced, the only time it holds the
                // ray's share: importance 0.5 over 4 rays is 0.125. After the call it must be back
                // at 0.5.
                weights.push_back(base().rayWeight.r);
                *colour = white;
                return miTRUE;
            };
            tracing().queueTrace(answer);
        }
        ReflectionInput in;
        in.blur = c.blur;
        in.rays = 8;
        // Above the reflection level 4 of the last case, so that case still traces its ray and
        // tests the blur limit alone.
        in.limit = 10;
        const miColor result = reflect(in);
        ASSERT_EQ(weights.size(), static_cast<size_t>(c.rays));
        EXPECT_NEAR(weights.front(), c.importance / c.rays, 1e-6f) << "each ray carries its share";
        expectColor(result, {1.0f, 1.0f, 1.0f, 0.0f}, "the mean of the rays", 1e-5f);
        EXPECT_EQ(std::memcmp(&weightBefore, &base().rayWeight, sizeof(miColor)), 0);
        // Drops the answers the case did not take, which the next case would otherwise be given
        // first.
        tracing().clear();
    }
}

// The ray weight is lowered while a ray is traced. Dividing the factor out again could leave the
// last bit different, so memcmp demands a saved copy, also on the paths that stop at the cut-off
// without tracing.
TEST_F(SecondaryRayTest, TheRayWeightIsRestoredBitForBit) {
    const miColor weight{0.3f, 0.7f, 0.9f, 0.123f};
    options().finalGather = 1;
    // Above the largest channel 0.9 of the weight, so that with final gathering on the irradiance
    // case stays below the high cut-off and goes through the scaling of the ray count too.
    base().importanceHigh = 2.0f;
    const miColor tint = white;
    const miColor diffuseColour{0.5f, 0.5f, 0.5f, 1.0f};
    const miColor noTransparency = grey(0.0f, 0.0f);
    struct Case {
        const char* name;
        miScalar importanceLow;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"refraction", 0.0f, [&] { refract(RefractionInput{}); }},
        {"refraction below the cut-off", 0.9f, [&] { refract(RefractionInput{}); }},
        {"reflection", 0.0f, [&] { reflect(ReflectionInput{}); }},
        {"reflection below the cut-off", 0.9f, [&] { reflect(ReflectionInput{}); }},
        {"irradiance", 0.0f,
         [&] {
             miColor result{};
             LIBRARY_EXPORT(compute_irradiance)
             (&result, &tint, 1.0f, &diffuseColour, &noTransparency, 2.0f, nullptr, state());
         }},
    };
    for (const Case& c : cases) {
        base().rayWeight = weight;
        base().importanceLow = c.importanceLow;
        tracing().queueTrace(hit(white));
        c.run();
        EXPECT_EQ(std::memcmp(&weight, &base().rayWeight, sizeof weight), 0) << c.name;
        tracing().clear();
    }
}

// The first half connects a colour to the calling material and checks that it is evaluated once
// per missed ray, along that ray. The second half has no such colour and expects an environment
// ray.
TEST_F(SecondaryRayTest, AMissedReflectionTakesTheReflectedColourOrTheEnvironment) {
    // The calling material's parameters, the reflected colour connected.
    struct MaterialBlock {
        miColor reflected;
        ReflectionInput in;
    };
    const miTag material = createShader("keloVornSimpleShadingEngine", MaterialBlock{});
    MaterialBlock& block = parameters<MaterialBlock>(material);
    // Points into the parameter block that the shader instance holds, not at a copy. The
    // connection is made at offset 0 of that same block, where reflected lies.
    block.in.reflectedColor = &block.reflected;
    const miTag value = connectValue(material, 0, miColor{0.2f, 0.4f, 0.6f, 1.0f});
    std::vector<miVector> directionsSeen;
    evaluationScripts().set(value, [&](void*, size_t, miState* s) { directionsSeen.push_back(s->dir); });
    state()->shader = &function(material);
    base().reflectionBlurDepthLimit = 4;
    for (const int rays : {1, 3}) {
        SCOPED_TRACE(std::to_string(rays) + " rays");
        directionsSeen.clear();
        for (int i = 0; i < rays; ++i) {
            tracing().queueTrace(TraceAnswer{}); // hits nothing
        }
        block.in.rays = rays;
        block.in.blur = rays > 1 ? 0.3f : 0.0f;
        expectColor(reflect(block.in), {0.2f, 0.4f, 0.6f, 0.0f}, "the reflected colour", 1e-6f);
        EXPECT_EQ(directionsSeen.size(), static_cast<size_t>(rays)) << "evaluated once per ray";
        // The counter is not cleared between the rounds, unlike directionsSeen: 1 evaluation after
        // the first, 1 + 3 = 4 after the second.
        EXPECT_EQ(evaluations(material, 0), rays == 1 ? 1 : 4);
        EXPECT_EQ(state()->dir.x, incoming.x) << "the direction is restored";
    }
    // directionsSeen holds the three directions of the second round here, as it was cleared at the
    // start of it.
    EXPECT_NE(directionsSeen[0].x, directionsSeen[1].x) << "each blurred ray is seen along its own direction";
    // Detaches the material, so the rest runs without a connected colour.
    state()->shader = nullptr;

    // Without a reflected colour, the environment, added straight into the beauty.
    tracing().queueTrace(TraceAnswer{});
    TraceAnswer environment;
    environment.color = {0.5f, 0.25f, 0.125f, 1.0f};
    tracing().queueTrace(environment);
    ReflectionInput in;
    in.weight = 0.5f;
    level(0) = FrameBufferLevel{};
    // The result comes back without the weight, while the beauty below has it: 0.5 x 0.5 = 0.25
    // for red and 0.5 x 1 for alpha. Weighting the result again for the beauty would count the
    // environment twice.
    expectColor(reflect(in), {0.5f, 0.25f, 0.125f, 0.0f}, "the environment");
    EXPECT_EQ(state()->child->type, miRAY_ENVIRONMENT);
    EXPECT_EQ(state()->child->reflectionLevel, 1) << "traced as one more reflection";
    EXPECT_EQ(state()->reflectionLevel, 0);
    expectColor(level(0).value, {0.25f, 0.125f, 0.0625f, 0.5f}, "weighted into the beauty");
}

// A real engine is queued as the surface behind, so the next depth is filled as in a render. Its
// surface colour and the 0.8 it writes to record 0 differ, which keeps the returned colour and the
// folded-back value apart.
TEST_F(SecondaryRayTest, TheReflectedSurfaceFillsTheNextDepthWhichIsFoldedBackWeighted) {
    using vorn::test::surfaceResult;
    const miColor reflectedSurface{0.6f, 0.4f, 0.2f, 1.0f};
    queueBehind(createEngine(surfaceResult(reflectedSurface, grey(0.0f, 0.0f)), {{{0, grey(0.8f)}}}));
    ReflectionInput in;
    in.weight = 0.5f;
    in.specular = {1.0f, 0.5f, 0.25f, 1.0f};
    expectColor(reflect(in), {0.6f, 0.4f, 0.2f, 0.0f}, "the reflected surface's colour, unweighted");
    EXPECT_EQ(tracedRayTypes, std::vector<miInteger>{miRAY_REFLECT});
    // The value handed up is cleared once folded back, so the next ray at this depth starts from
    // zero.
    expectColor(level(0, 1).passedValue, grey(0.0f, 0.0f), "handed up");
    // Red is 0.5 x 1 x 0.8 = 0.4, green 0.5 x 0.5 x 0.8 = 0.2 and blue 0.5 x 0.25 x 0.8 = 0.1.
    expectColor(level(0).value, {0.4f, 0.2f, 0.1f, 0.5f}, "weight x specular colour x what it handed up");
    expectColor(level(1).value, grey(0.0f, 0.0f), "record 1 took nothing at the next depth");
}

TEST_F(SecondaryRayTest, BlurredReflectionAtTheLastLevelStaysInsideTheLevelBlock) {
    // The records' levels lie one block after another: record 0's level beyond
    // its last one would be record 1's level 0.
    const miInteger last = options().traceDepth + 1;
    // The test means something only with this layout, so it stops here if the blocks no longer
    // touch. Each record has the levels 0 to last, which is last + 1 of them.
    ASSERT_EQ(records()[0].levels + last + 1, records()[1].levels);
    level(1).opacity = grey(0.5f);
    state()->reflectionLevel = last;
    // This limit and the two in the input lie far above the current level, so that none of them
    // stops the blurred rays before they reach the end of the block.
    base().reflectionBlurDepthLimit = 100;
    tracing().queueTrace(hit(white));
    tracing().queueTrace(hit(white));
    ReflectionInput in;
    in.limit = 100;
    in.blurLimit = 100;
    in.blur = 0.5f;
    in.rays = 2;
    reflect(in);
    // Both rays must really have been traced. Otherwise the untouched level below would prove
    // nothing.
    EXPECT_EQ(tracing().pendingTraces(), 0u);
    expectColor(level(1).opacity, grey(0.5f), "the next record's level is not touched");
}

class IrradianceTest : public SecondaryRayTest {
  protected:
    // The parameters of the calling material.
    struct MaterialBlock {
        miColor indirectTint{1.0f, 0.5f, 0.25f, 1.0f};
        miColor indirectInput{};
    };

    // w = tint x 0.5 x white = (0.5, 0.25, 0.125).
    miColor irradiance(const MaterialBlock& block, bool withInput = false) {
        // White here and the factor 0.5 in the call leave w as half the tint. Passing null for the
        // input selects the gathering; passing its address needs the block of the material itself,
        // since the connection belongs to that block.
        const miColor diffuseColour = white;
        const miColor transparency{};
        miColor result{9, 9, 9, 9};
        LIBRARY_EXPORT(compute_irradiance)
        (&result, &block.indirectTint, 0.5f, &diffuseColour, &transparency, 0.0f,
         withInput ? &block.indirectInput : nullptr, state());
        return result;
    }
    miColor irradiance() { return irradiance(MaterialBlock{}); }

    // The state shades an object carrying this user-data block.
    void shadeObjectWith(const void* block, size_t size) {
        // The options are found by way of the state's instance, its object and the object's user
        // data. The size is given separately so that a test can hand over a block that ends too
        // early.
        const miTag object = addItem<miObject>(miDB_OBJECT);
        item<miObject>(object).userData = addUserData(block, size);
        state()->instance = addInstance(object);
    }

    // Returns a new copy each time, so a pointer into it, as the memcpy calls take, is good only
    // within the same expression.
    std::vector<vorn::test::ServiceAnswers::RadianceCall> calls() { return serviceAnswers().radianceCalls(); }
};

VornObjectUserData objectOptions() {
    // A complete block with the override switched on. The braces zero whatever is not set below,
    // and the tests spoil one thing at a time.
    VornObjectUserData data{};
    data.magic = 0x566F726E;
    data.irradianceOverride = 1;
    data.finalGatherRays = 40;
    data.maxRadius = 2.0f;
    data.minRadius = 0.5f;
    data.view = 1;
    data.presampleDensity = 3;
    data.diffuseBounces = 2;
    data.falloffStop = 9.0f;
    data.filter = 1;
    data.falloffStart = 4.0f;
    data.reserved0 = 7;
    data.reserved1 = 0.25f;
    return data;
}

// Leaves a pattern on the stack where the next call's locals will be, so that
// a byte it does not set shows up in what it hands on.
__attribute__((noinline)) void dirtyTheStack() {
    // volatile keeps the writes from being dropped as useless, and noinline gives them a stack
    // frame of their own, which the next call then reuses.
    volatile unsigned char junk[4096];
    for (size_t i = 0; i < sizeof junk; ++i) {
        junk[i] = 0xAB;
    }
}

// The input takes the place of the gathered radiance and is weighted the same way: 0.4 x (0.5,
// 0.25, 0.125). It has to arrive in spite of a cut-off of 5 and without a single request to the
// renderer.
TEST_F(IrradianceTest, AConnectedInputReplacesTheGathering) {
    const miTag material = createShader("keloVornSimpleShadingEngine", MaterialBlock{});
    connectValue(material, offsetof(MaterialBlock, indirectInput), miColor{0.4f, 0.4f, 0.4f, 1.0f});
    state()->shader = &function(material);
    base().importanceLow = 5.0f; // no gathering would pass the cut-off
    const miColor weight = base().rayWeight;
    expectColor(irradiance(parameters<MaterialBlock>(material), true), {0.2f, 0.1f, 0.05f, 0.0f},
                "input x w");
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(std::memcmp(&weight, &base().rayWeight, sizeof weight), 0);
    state()->shader = nullptr;
}

TEST_F(IrradianceTest, TheObjectsOptionsReachTheRendererWithNothingUnset) {
    serviceAnswers().averageRadiance = {0.8f, 0.8f, 0.8f, 1.0f};
    const VornObjectUserData data = objectOptions();
    shadeObjectWith(&data, sizeof data);
    // Must come right before the call under test, since anything run in between could overwrite
    // the pattern.
    dirtyTheStack();
    expectColor(irradiance(), {0.4f, 0.2f, 0.1f, 0.0f}, "radiance x w");
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].face, 'f');
    ASSERT_EQ(calls()[0].options.size(), sizeof(IrradianceOptions));
    IrradianceOptions sent{};
    std::memcpy(&sent, calls()[0].options.data(), sizeof sent);
    // The size field covers 56 bytes, but the record handed over has trailing bytes as well, and
    // those must be zero too.
    EXPECT_EQ(sent.size, 56);
    EXPECT_EQ(sent.finalGatherRays, 40);
    EXPECT_EQ(sent.maxRadius, 2.0f);
    EXPECT_EQ(sent.view, 1);
    EXPECT_EQ(sent.presampleDensity, 3);
    EXPECT_EQ(sent.falloffStart, 4.0f);
    EXPECT_EQ(sent.reserved1, 0.25f);
    const unsigned char zeros[12] = {};
    EXPECT_EQ(sent.reserved, 0);
    EXPECT_EQ(std::memcmp(sent.trailing, zeros, sizeof zeros), 0) << "the bytes after the options are zero";
}

// The renderer is still asked once in both cases, only without a record. Four missing bytes are
// enough to refuse the whole block, rather than send options that are partly unset.
TEST_F(IrradianceTest, AShortOrSwitchedOffBlockGivesNoOptions) {
    VornObjectUserData switchedOff = objectOptions();
    switchedOff.irradianceOverride = 0;
    const VornObjectUserData full = objectOptions();
    struct Case {
        const char* name;
        const void* block;
        size_t size;
    };
    const Case cases[] = {{"switched off", &switchedOff, sizeof switchedOff},
                          {"too short for the options", &full, sizeof full - 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous case's request, so that calls()[0] is the one made for this block.
        serviceAnswers().reset();
        shadeObjectWith(c.block, c.size);
        irradiance();
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_TRUE(calls()[0].options.empty());
    }
}

// No object block is attached here, so the options start from the renderer's own and only the ray
// count changes. The two reserved values are fixed at 0 and -1.
TEST_F(IrradianceTest, FinalGatheringScalesTheRenderersRayCountByImportance) {
    options().finalGather = 1;
    options().fgRays = 100;
    options().fgMaxRadius = 3.0f;
    options().fgMinRadius = 0.3f;
    options().fgView = 1;
    options().fgPresampleDensity = 2;
    options().fgDiffuseBounces = 5;
    options().fgFalloffStop = 8.0f;
    options().fgFilter = 4;
    options().fgFalloffStart = 6.0f;
    base().importanceLow = 0.25f;
    base().importanceHigh = 0.75f;
    struct Case {
        miScalar importance; // the largest channel of the lowered ray weight
        miInteger rays;      // 0: no record, the renderer's own options
    };
    // Importance 0.5 lies halfway between the cut-offs: (100 x 0.25 + 1 x 0.25) / 0.5 = 50.5, cut
    // to 50. At the low cut-off one ray is left, and at the high one no reduction is needed, so no
    // record is sent.
    const Case cases[] = {{0.25f, 1}, {0.5f, 50}, {0.75f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.importance);
        serviceAnswers().reset();
        // Divides by 0.5 beforehand because the function multiplies the weight by w, whose largest
        // channel is 0.5: 0.5 / 0.5 x 0.5 gives the importance 0.5 of the case.
        base().rayWeight = grey(c.importance / 0.5f); // lowered by w.r = 0.5
        irradiance();
        ASSERT_EQ(calls().size(), 1u);
        if (c.rays == 0) {
            EXPECT_TRUE(calls()[0].options.empty()) << "at the high cut-off the renderer's own options";
            continue;
        }
        ASSERT_EQ(calls()[0].options.size(), sizeof(IrradianceOptions));
        IrradianceOptions sent{};
        std::memcpy(&sent, calls()[0].options.data(), sizeof sent);
        EXPECT_EQ(sent.finalGatherRays, c.rays);
        EXPECT_EQ(sent.maxRadius, 3.0f);
        EXPECT_EQ(sent.minRadius, 0.3f);
        EXPECT_EQ(sent.view, 1);
        EXPECT_EQ(sent.presampleDensity, 2);
        EXPECT_EQ(sent.diffuseBounces, 5);
        EXPECT_EQ(sent.falloffStop, 8.0f);
        EXPECT_EQ(sent.filter, 4);
        EXPECT_EQ(sent.falloffStart, 6.0f);
        EXPECT_EQ(sent.reserved0, 0);
        EXPECT_EQ(sent.reserved1, -1.0f);
    }
}

} // namespace
