// Material compositing: which components each compositing mode selects, and how
// bc_composite builds the colour, the glow, the matte and the component slots.
// Each component carries a distinct power of two in red, so the red of the
// composed colour names exactly the components that entered it.
#include "host_test.h"
#include "library_export.h"
#include "shading/keloCompositing.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr miScalar noMatte = -1e6f;
// The value differs from each channel that component() produces (powers of two from 1 up, 0.5,
// 0.25 and 0.75), so a slot that still holds it was not written. It is exact in binary, which
// allows EXPECT_EQ on it.
constexpr miScalar sentinel = 0.125f;

// One component per mask bit, red = its bit's value.
miColor component(miUint bit) {
    return {static_cast<miScalar>(bit), 0.5f, 0.25f, 0.75f};
}

class CompositingTest : public vorn::test::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        fillWithSentinels();
    }

    // Every channel of every slot of the result holds the sentinel.
    void fillWithSentinels() {
        // The array has as many colours as fit in the result, and the copy takes sizeof result
        // bytes. The struct must therefore stay a whole number of miColor in size. With a
        // remainder, the division would round down and memcpy would read past the end of the
        // array.
        miColor slots[sizeof(SurfaceShaderReturnType) / sizeof(miColor)];
        std::fill(std::begin(slots), std::end(slots), miColor{sentinel, sentinel, sentinel, sentinel});
        std::memcpy(&result, slots, sizeof result);
    }

    BcContext construct(miUint mode) {
        BcContext context;
        LIBRARY_EXPORT(bc_construct)(&context, mode, state());
        return context;
    }

    // Sets the mask directly without bc_construct, so a test can combine bits that no mode
    // selects, such as both halves of a shadowed and unshadowed pair.
    BcContext withMask(miUint mask) {
        BcContext context;
        context.componentMask = mask;
        return context;
    }

    // Composes with every component present.
    void composite(const BcContext& context, int hide = 0, int matteMode = 1, miScalar matteOpacity = 0.6f) {
        LIBRARY_EXPORT(bc_composite)
        (&context, &result, &ambient, &incandescence, &irradiance, diffuse, 0.375f, specular, &reflection,
         &refraction, &scatter, &transparency, 2.0f, 0.5f, hide, matteMode, matteOpacity);
    }

    // GoogleTest builds a new fixture for each test, so a test may overwrite these inputs, as the
    // transparency test does, without affecting the next one.
    SurfaceShaderReturnType result{};
    miColor ambient = component(COMPONENT_AMBIENT);
    miColor incandescence = component(COMPONENT_INCANDESCENCE);
    miColor irradiance = component(COMPONENT_IRRADIANCE);
    miColor diffuse[2] = {component(COMPONENT_DIFFUSE), component(COMPONENT_DIFFUSE_UNSHADOWED)};
    miColor specular[2] = {component(COMPONENT_SPECULAR), component(COMPONENT_SPECULAR_UNSHADOWED)};
    miColor reflection = component(COMPONENT_REFLECTION);
    miColor refraction = component(COMPONENT_REFRACTION);
    miColor scatter = component(COMPONENT_SCATTER);
    miColor transparency{0.0f, 0.0f, 0.0f, 0.0f};
};

// Alpha is compared too, so for a slot whose alpha bc_composite leaves alone the expected colour
// must carry the sentinel there.
void expectColor(const miColor& actual, const miColor& expected, const char* what) {
    EXPECT_FLOAT_EQ(actual.r, expected.r) << what;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << what;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << what;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << what;
}

TEST_F(CompositingTest, EachModeSelectsItsComponents) {
    struct Case {
        miUint mode;
        miInteger renderMode; // answer of query 142
        miInteger useLights, useShadows;
        miUint mask;
    };
    // Mode 1 trades the bits 0x048 of mode 0 for 0x090 and turns useShadows off. Mode 6 appears
    // twice because its selection depends on the render mode: answer 0 gives 0x304, answer 3 gives
    // the mask of mode 0.
    const Case cases[] = {
        {0, 0, 1, 1, 0x74F}, {1, 0, 1, 0, 0x797}, {2, 0, 1, 1, 0x020}, {3, 0, 0, 0, 0x001},
        {4, 0, 1, 0, 0x617}, {5, 0, 1, 0, 0x180}, {6, 0, 0, 1, 0x304}, {6, 3, 1, 1, 0x74F},
    };
    for (const Case& c : cases) {
        // The answer must be in place before construct(), which is where mode 6 asks for it.
        setQueryAnswer(miQ_RENDER_MODE, c.renderMode);
        const BcContext context = construct(c.mode);
        EXPECT_EQ(context.mode, static_cast<miInteger>(c.mode));
        EXPECT_EQ(context.useLights, c.useLights) << c.mode;
        EXPECT_EQ(context.useShadows, c.useShadows) << c.mode;
        EXPECT_EQ(context.componentMask, c.mask) << c.mode;
    }
    // The last case left the answer at 3, which would give 0x74F. Getting 0x304 therefore shows
    // that the failure replaced it and that no earlier answer lingers.
    setQueryFailure(miQ_RENDER_MODE);
    EXPECT_EQ(construct(6).componentMask, 0x304u) << "a failed query counts as 0";

    // Beyond mode 6 the caller's choices stay; a fresh context composes nothing.
    BcContext chosen;
    // Both values differ from what a fresh context holds or mode 9 could reset them to, zero, so a
    // reset by bc_construct would show.
    chosen.useLights = 1;
    chosen.componentMask = 0x8;
    LIBRARY_EXPORT(bc_construct)(&chosen, 9, state());
    EXPECT_EQ(chosen.mode, 9);
    EXPECT_EQ(chosen.useLights, 1);
    EXPECT_EQ(chosen.componentMask, 0x8u);
    EXPECT_EQ(construct(7).componentMask, 0u);
}

TEST_F(CompositingTest, TheColourIsTheSumOfTheSelectedComponents) {
    struct Case {
        miUint mode;
        miScalar red; // the sum of the components that enter
    };
    // The sums stay below 2048 and are exact in a float. Mode 5 expects 0x180, which is 384 and
    // can only be 128 + 256. Mode 2 is absent because it writes no colour, and mode 6 because it
    // depends on the query.
    const Case cases[] = {
        {0, 0x74F}, {1, 0x797}, {3, 0x001}, {4, 0x617}, {5, 0x180},
    };
    for (const Case& c : cases) {
        // Without the refill, a slot written by the previous mode could satisfy the check for this
        // one.
        fillWithSentinels();
        composite(construct(c.mode));
        EXPECT_FLOAT_EQ(result.color.r, c.red) << "mode " << c.mode;
    }
    // With both bits of a pair, the shadowed sum enters; the slots take both.
    fillWithSentinels();
    composite(withMask(COMPONENT_DIFFUSE | COMPONENT_DIFFUSE_UNSHADOWED | COMPONENT_SPECULAR |
                       COMPONENT_SPECULAR_UNSHADOWED));
    EXPECT_FLOAT_EQ(result.color.r, COMPONENT_DIFFUSE + COMPONENT_SPECULAR);
    EXPECT_EQ(result.color.a, diffuse[0].a) << "alpha from the diffuse sum";
    expectColor(result.diffuse, diffuse[0], "slot 7");
    expectColor(result.diffuseUnshadowed, diffuse[1], "slot 8");
    expectColor(result.specular, specular[0], "slot 10");
    expectColor(result.specularUnshadowed, specular[1], "slot 11");
    // Without a diffuse sum the colour starts from black with alpha 0.
    fillWithSentinels();
    // The ambient input has alpha 0.75, so the 0 expected below also shows that ambient adds to
    // the colour channels but not to alpha.
    composite(withMask(COMPONENT_AMBIENT));
    EXPECT_FLOAT_EQ(result.color.r, COMPONENT_AMBIENT);
    EXPECT_EQ(result.color.a, 0.0f);
}

TEST_F(CompositingTest, TransparencyDimsTheLitComponentsButNotIncandescenceOrHighlights) {
    // Red, green and blue differ so that each channel proves its own factor: 1 - 0.5 = 0.5, 1 -
    // 0.75 = 0.25 and 1 - 0 = 1. In green the eight components give 0.25 * 4 * 0.5 + 4 * 0.5 =
    // 2.5.
    transparency = {0.5f, 0.75f, 0.0f, 0.0f};
    composite(construct(0));
    const miScalar dimmed = COMPONENT_AMBIENT + COMPONENT_IRRADIANCE + COMPONENT_DIFFUSE + COMPONENT_SCATTER;
    const miScalar kept =
        COMPONENT_INCANDESCENCE + COMPONENT_SPECULAR + COMPONENT_REFLECTION + COMPONENT_REFRACTION;
    EXPECT_FLOAT_EQ(result.color.r, 0.5f * dimmed + kept);
    // Green: every component has 0.5; four of them are dimmed by 0.25.
    EXPECT_FLOAT_EQ(result.color.g, 0.25f * 4 * 0.5f + 4 * 0.5f);
    // Glow: the colour before the highlights times 2, plus half of specular and reflection.
    EXPECT_FLOAT_EQ(result.glow.r, 2.0f * (0.5f * dimmed + COMPONENT_INCANDESCENCE) +
                                       0.5f * (COMPONENT_SPECULAR + COMPONENT_REFLECTION));
    expectColor(result.opacity, {0.5f, 0.25f, 1.0f, sentinel}, "opacity: 1 - transparency");
}

TEST_F(CompositingTest, HideBlackensTheColourButKeepsGlowAndRefraction) {
    // Transparency is 0 here, so the lit components enter the glow undimmed. The glow must be
    // taken from the colour before hiding blackens it.
    composite(construct(0), 1);
    EXPECT_EQ(result.color.r, 0.0f);
    EXPECT_EQ(result.color.g, 0.0f);
    EXPECT_EQ(result.color.a, diffuse[0].a);
    EXPECT_FLOAT_EQ(result.glow.r, 2.0f * (COMPONENT_AMBIENT + COMPONENT_INCANDESCENCE +
                                           COMPONENT_IRRADIANCE + COMPONENT_DIFFUSE + COMPONENT_SCATTER) +
                                       0.5f * (COMPONENT_SPECULAR + COMPONENT_REFLECTION));
    expectColor(result.refraction, refraction, "slot 13");
}

TEST_F(CompositingTest, TheMatteModes) {
    struct Case {
        miUint mode;
        int matteMode;
        miColor matte; // rgb of the matte slot afterwards (alpha never written)
        bool composed;
    };
    const miColor untouched{sentinel, sentinel, sentinel, sentinel};
    // Matte mode 2 expects 0.6 * (1 - 0.125) = 0.525. The 0.125 is the sentinel already in the
    // result, not the transparency argument, which is 0 and would give 0.6. Whatever fills the
    // result beforehand thus matters to this mode.
    const Case cases[] = {
        {0, 0, {noMatte, noMatte, noMatte, sentinel}, false},
        {1, 0, {noMatte, noMatte, noMatte, sentinel}, false},
        {2,
         0,
         {0.375f, 0.375f, 0.375f, sentinel},
         false}, // mode 2: the shadow ratio, whatever the matte mode
        {2, 1, {0.375f, 0.375f, 0.375f, sentinel}, false},
        {0, 1, {0.6f, 0.6f, 0.6f, sentinel}, true},
        {0, 2, {0.6f * (1 - sentinel), 0.6f * (1 - sentinel), 0.6f * (1 - sentinel), sentinel}, true},
        {0, 3, untouched, true},
    };
    for (const Case& c : cases) {
        fillWithSentinels();
        composite(construct(c.mode), 0, c.matteMode);
        expectColor(result.matteOpacity, c.matte, "matte");
        // Red equals the full mask of mode 0 whichever matte mode composed it, so the matte choice
        // must not alter the colour.
        if (c.composed) {
            EXPECT_FLOAT_EQ(result.color.r, 0x74F) << c.matteMode;
        } else {
            for (const miColor* slot : {&result.color, &result.glow, &result.ambient, &result.opacity}) {
                expectColor(*slot, untouched, "nothing else written");
            }
        }
    }
}

TEST_F(CompositingTest, ComponentSlotsTakeTheSelectedComponentsWhole) {
    // 0x7FF sets all eleven bits, so the slots of both shadowed and unshadowed sums are written in
    // one call.
    composite(withMask(0x7FF));
    expectColor(result.ambient, ambient, "slot 4");
    expectColor(result.incandescence, incandescence, "slot 5");
    expectColor(result.irradiance, irradiance, "slot 6");
    expectColor(result.shadowRatio, {0.375f, 0.375f, 0.375f, sentinel}, "slot 9: alpha kept");
    expectColor(result.reflection, reflection, "slot 12");
    expectColor(result.scatter, scatter, "slot 14");
    EXPECT_EQ(result.glow.a, sentinel);
    EXPECT_EQ(result.matteOpacity.a, sentinel);
    EXPECT_EQ(result.opacity.a, sentinel);
    EXPECT_EQ(result.transparency.r, sentinel) << "the transparency slot is the caller's";

    // A clear bit leaves its slot alone.
    fillWithSentinels();
    // Reflection is still passed as a valid pointer; only its clear bit keeps the slot unwritten.
    composite(withMask(COMPONENT_AMBIENT));
    expectColor(result.reflection, {sentinel, sentinel, sentinel, sentinel}, "slot 12 untouched");
}

TEST_F(CompositingTest, MissingComponentsAreLeftOut) {
    BcContext context = construct(0);
    // Calls the export directly because composite() passes every component. Null inputs differ in
    // effect although mode 0 selects them: a null ambient writes black with alpha 0 to its slot,
    // while a null specular leaves its slot as it was. Null transparency counts as 0, giving
    // opacity 1.
    LIBRARY_EXPORT(bc_composite)
    (&context, &result, nullptr, &incandescence, nullptr, diffuse, 0.0f, nullptr, nullptr, &refraction,
     nullptr, nullptr, 1.0f, 1.0f, 0, 1, 1.0f);
    EXPECT_FLOAT_EQ(result.color.r, COMPONENT_INCANDESCENCE + COMPONENT_DIFFUSE + COMPONENT_REFRACTION);
    expectColor(result.ambient, {0, 0, 0, 0}, "a missing ambient counts as black");
    expectColor(result.specular, {sentinel, sentinel, sentinel, sentinel}, "no specular");
    expectColor(result.opacity, {1, 1, 1, sentinel}, "no transparency");
    LIBRARY_EXPORT(bc_destruct)(&context);
}

} // namespace
