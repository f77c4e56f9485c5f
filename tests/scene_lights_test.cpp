// The point, spot, area, shape and volume lights through the stand-in
// renderer: their intensity terms (decay, light fog, profile, cone, penumbra,
// barn doors, decay regions), what a ray that sees the light gets, the back
// side of an area shape, and bad parameters that must stay finite.
#include "kelo/keloLightLoop.h"
#include "light_records_fixture.h"
#include "shaders/keloAreaLightNormal.h"
#include "shaders/keloVornAreaLight.h"
#include "shaders/keloVornPointLight.h"
#include "shaders/keloVornShapeLight.h"
#include "shaders/keloVornSpotLight.h"
#include "shaders/keloVornVolumeLight.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vorn::test::expectRgb;
using vorn::test::expectRgba;

// This bit goes into the frame's flags to switch a light into its light fog path. The tests that
// set it either assign the flags anew or OR the bit in.
constexpr miUint envLightFog = 4;
// An arbitrary tag that the light-ray state carries as its volume, so a test can see whether a
// light replaced it.
constexpr miTag volumeShader = 55;
// Alpha is 0 here, whereas a light's back seen by an eye ray is expected as black with alpha 1.
// The two are not interchangeable in comparisons.
constexpr miColor black{0.0f, 0.0f, 0.0f, 0.0f};
constexpr miColor white{1.0f, 1.0f, 1.0f, 1.0f};

// With a white colour, intensity 1 and ray-traced shadows off, a lit result equals the product of
// the decay, cone and fog terms. That is why the tests can compare result.g directly with a
// factor. Parameters not set here stay zero.
CommonLightParameters unshadowedWhite(miScalar intensity = 1.0f) {
    CommonLightParameters common{};
    common.emitDiffuse = miTRUE;
    common.emitSpecular = miTRUE;
    common.colour = white;
    common.intensity = intensity;
    common.useRayTraceShadows = miFALSE;
    common.rayDepthLimit = 4;
    return common;
}

// Alpha is checked too, since a NaN there would otherwise go unnoticed by a test that looks at
// colour alone.
bool finite(const miColor& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// A light at the origin of internal space (light space is internal space), its
// -z the spot's axis, and a light-ray state for a point it shines on.
class SceneLightTest : public vorn::test::LightRecordsTest {
  protected:
    // The order matters: the base fixture must be set up before items can be added, and the
    // instance needs the tag of its light item. The frame's values are filled in before the light
    // state is copied from state().
    void SetUp() override {
        LightRecordsTest::SetUp();
        lightItem_ = addItem<miLight>(miDB_LIGHT);
        lightInstance_ = addInstance(lightItem_);
        base().shadowDepthLimit = 4;
        base().importanceHigh = 1.0f;
        base().rayWeight = {1.0f, 1.0f, 1.0f, 1.0f};
        // The light state is a copy, but its parent points at the live state. A test that later
        // changes state()->dist, org or point therefore changes what the light finds through
        // parent, while the copied fields keep their old values.
        light_ = *state();
        light_.parent = state();
        light_.type = miRAY_LIGHT;
        light_.lightInstance = lightInstance_;
        light_.normal = {0.0f, 0.0f, 1.0f};
        // The list points at the fixture's own array, so a test can write entry 0 before a call
        // and read it back afterwards.
        light_.texList = textures_;
        light_.textureCount = 1;
        light_.volume = volumeShader;
        shine({0.0f, 0.0f, -2.0f});
    }

    // The light ray towards `point` from the light's origin.
    void shine(const miVector& point) {
        // Sets point, origin, distance and unit direction together so that they agree. It
        // overwrites org, so a test that wants another origin must set it after this call. A point
        // at the origin makes d zero and the direction NaN, so such a case needs a light that
        // works out its own direction, as the sphere centre case of the volume light expects.
        light_.point = point;
        light_.org = {0.0f, 0.0f, 0.0f};
        const double d =
            std::sqrt(double(point.x) * point.x + double(point.y) * point.y + double(point.z) * point.z);
        light_.dist = d;
        light_.dir = {static_cast<miScalar>(point.x / d), static_cast<miScalar>(point.y / d),
                      static_cast<miScalar>(point.z / d)};
    }
    // The light ray at `angle` radians from the -z axis, towards +x, at distance d.
    void shineAtAngle(double angle, double d = 2.0) {
        // Angle 0 gives (0, 0, -d), straight down the spot's axis. Angles above pi/2 put the point
        // at positive z, behind the spot: 2.5 rad at distance 2 gives z of about 1.6.
        shine(
            {static_cast<miScalar>(d * std::sin(angle)), 0.0f, static_cast<miScalar>(-d * std::cos(angle))});
    }

    miState* light() { return &light_; }
    miLight& lightItem() { return item<miLight>(lightItem_); }

    // Returns what the shader call returns, which the tests read as lit or unlit. LightData is
    // reset first, so whatever it holds afterwards was written by this run. The result is passed
    // on untouched, so a caller can preset it and see whether the light wrote to it.
    template <typename Block> bool runLight(const char* exportName, const Block& block, miColor& result) {
        base().lightData = LightData{};
        return call(createShader(exportName, block), &result, light());
    }

    // Entry 0 of the texture list as the light sees it while it reads its colour.
    template <typename Block> miVector coordinateWhileLighting(const char* exportName, const Block& block) {
        // Connects the light's colour parameter to a scripted value, so the script runs at the
        // moment the light evaluates its colour and can copy entry 0 then. Reading the entry after
        // the call would not do, because a light may put the old coordinate back before it
        // returns.
        const miTag shader = createShader(exportName, block);
        const miTag colour =
            connectValue(shader, offsetof(Block, common) + offsetof(CommonLightParameters, colour), white);
        // No expected coordinate is negative, so a seen value still at -1 means that the colour
        // was not evaluated.
        miVector seen{-1.0f, -1.0f, -1.0f};
        // The script captures seen by reference, so the light has to be called before this
        // function returns.
        evaluationScripts().set(colour,
                                [&](void*, size_t, miState* evaluating) { seen = evaluating->texList[0]; });
        miColor result{};
        call(shader, &result, light());
        return seen;
    }

  private:
    miTag lightItem_ = 0;
    miTag lightInstance_ = 0;
    miVector textures_[1]{};
    miState light_{};
};

// Fields not set here stay zero, which means no light profile and a fog type and radius of 0 until
// a test sets them.
PointLightParameters pointParameters(miInteger decayRate = 0) {
    PointLightParameters block{};
    block.decayRate = decayRate;
    block.common = unshadowedWhite();
    return block;
}

// Both angles are in radians. The cone angle is the full opening, so a cone of 1 ends 0.5 rad from
// the axis, while the penumbra is added to or taken from that half angle.
SpotLightParameters spotParameters(miScalar coneAngle, miScalar penumbraAngle = 0.0f) {
    SpotLightParameters block{};
    block.coneAngle = coneAngle;
    block.penumbraAngle = penumbraAngle;
    block.common = unshadowedWhite();
    return block;
}

// A rate of 1, 2 or 3 divides the light by that power of the distance: rate 2 at distance 4 gives
// 1/16. Within distance 1 nothing is applied, or rate 2 at 0.5 would brighten the light to 4.
// Rates 0 and 5 leave the light undecayed.
TEST_F(SceneLightTest, ThePointLightDecaysWithDistanceBeyondOne) {
    struct Case {
        miInteger rate;
        miScalar distance;
        miScalar factor;
    };
    const Case cases[] = {{2, 4.0f, 1.0f / 16}, {2, 0.5f, 1.0f}, {1, 2.0f, 0.5f},
                          {3, 2.0f, 0.125f},    {5, 4.0f, 1.0f}, {0, 4.0f, 1.0f}};
    for (const Case& c : cases) {
        shine({0.0f, 0.0f, -c.distance});
        miColor result{};
        ASSERT_TRUE(runLight("keloVornPointLight", pointParameters(c.rate), result));
        EXPECT_NEAR(result.g, c.factor, 1e-6f) << c.rate << " at " << c.distance;
        EXPECT_EQ(result.a, 1.0f);
    }
}

// The fog distance comes from the parent's ray, not from the light ray. A ray length of 2 gives a
// fog distance of 1, inside the radius of 2. A length of 6 gives 3, which is beyond it, so the
// factor stays 1.
TEST_F(SceneLightTest, ThePointLightInTheLightFogFallsOffWithinItsFogRadius) {
    struct Case {
        miInteger fogType;
        miInteger rate;
        miScalar fogRadius;
        double fogRayLength; // the parent's ray: half of it is the fog distance
        miScalar factor;
    };
    const Case cases[] = {
        {0, 1, 2.0f, 2.0, 0.2f},  // t = 1 / (4 + 2 - 1)
        {0, 1, 2.0f, 6.0, 1.0f},  // beyond the radius
        {0, 2, 2.0f, 2.0, 0.04f}, // t squared
        {1, 1, 2.0f, 2.0, 0.04f}, // type 1 below rate 2: t squared
        {2, 0, 2.0f, 2.0, 0.01f}, // (1 - 0.8^(1/2))^2
        {0, 1, 0.0f, 0.0, 0.0f},  // no radius, no fog distance: no fog
        {2, -2, 2.0f, 2.0, 0.2f}, // no order to soften by: t
    };
    base().flags |= envLightFog;
    for (const Case& c : cases) {
        // Set on the parent state, which the light reaches through its parent pointer; the light
        // ray's own dist is set by shine() below.
        state()->dist = c.fogRayLength;
        PointLightParameters block = pointParameters(c.rate);
        block.fogType = c.fogType;
        block.fogRadius = c.fogRadius;
        // Halves each expected value, so the first case ends at 0.2 * 0.5 = 0.1.
        block.fogIntensity = 0.5f;
        shine({0.0f, 0.0f, -4.0f}); // no distance decay in fog
        miColor result{};
        ASSERT_TRUE(runLight("keloVornPointLight", block, result));
        // The softened case is worked out in full because the 0.01 in the table is rounded: (1 -
        // sqrt(0.8))^2 is about 0.01115, too far off for a tolerance of 1e-6.
        const miScalar expected = c.fogType == 2 && c.rate == 0
                                      ? std::pow(1.0f - std::sqrt(1.0f - 0.2f), 2.0f) * 0.5f
                                      : c.factor * 0.5f;
        EXPECT_NEAR(result.g, expected, 1e-6f) << c.fogType << " " << c.rate << " " << c.fogRayLength;
    }
}

TEST_F(SceneLightTest, ALightProfileScalesThePointLight) {
    // The answer is set before the first run on purpose: that run has no profile tag and must
    // still give 1, which shows that the answer counts only once the tag is set.
    serviceAnswers().lightProfile = 0.25f;
    PointLightParameters block = pointParameters();
    miColor result{};
    ASSERT_TRUE(runLight("keloVornPointLight", block, result));
    EXPECT_EQ(result.g, 1.0f) << "no profile";
    block.lightProfile = 77;
    ASSERT_TRUE(runLight("keloVornPointLight", block, result));
    EXPECT_NEAR(result.g, 0.25f, 1e-6f);
    // Puts the neutral answer back, so that a later profile lookup does not scale a light.
    serviceAnswers().lightProfile = 1.0f;
}

TEST_F(SceneLightTest, ARayThatSeesThePointOrSpotLightGetsItsColourOpaqueAndNoShadow) {
    for (const char* shader : {"keloVornPointLight", "keloVornSpotLight"}) {
        // An eye ray stands for the camera looking at the light itself rather than for a surface
        // being lit.
        light()->type = miRAY_EYE;
        // The three frame values start away from what is expected, so the checks below prove that
        // the light wrote them: white matte, black glow and black transparency.
        base().matte = {0.5f, 0.5f, 0.5f, 0.5f};
        base().glowSum = {0.5f, 0.5f, 0.5f, 2.0f};
        base().transparency = {0.5f, 0.5f, 0.5f, 0.5f};
        PointLightParameters point = pointParameters();
        // Alpha 0 goes in and alpha 1 is expected out, so opacity does not come from the colour
        // parameter.
        point.common.colour = {0.5f, 0.25f, 1.0f, 0.0f};
        // Shadows are on here so that the untouched LightData below means the light skipped its
        // shadow work for an eye ray, not that there was none to do.
        point.common.useRayTraceShadows = miTRUE;
        point.common.shadowRays = 1;
        SpotLightParameters spot = spotParameters(1.0f);
        spot.common = point.common;
        miColor result{};
        // Comparing with a std::string compares the text; two const char pointers would compare
        // addresses.
        const bool lit = shader == std::string("keloVornPointLight") ? runLight(shader, point, result)
                                                                     : runLight(shader, spot, result);
        ASSERT_TRUE(lit) << shader;
        expectRgba(result, {0.5f, 0.25f, 1.0f, 1.0f}, shader);
        expectRgba(base().matte, white, shader);
        expectRgba(base().glowSum, black, shader);
        expectRgba(base().transparency, black, shader);
        EXPECT_EQ(base().lightData.emitSpecular, LightData{}.emitSpecular)
            << shader << ": LightData untouched";
        expectRgba(base().lightData.unshadowedColour, LightData{}.unshadowedColour, shader);
        EXPECT_EQ(light()->volume, volumeShader) << shader;
        light()->type = miRAY_LIGHT;
    }
}

// A rectangle or disc lights one side: a light ray from behind returns false, while an eye ray on
// the back still succeeds and gets opaque black. A sphere has no back, so its case from behind is
// lit.
TEST_F(SceneLightTest, TheBackOfAnAttachedAreaShapeGivesNoLight) {
    struct Case {
        miInteger kind;
        miInteger rayType;
        bool fromBehind;
        bool lit;
        miScalar alpha; // of a ray that sees the light
    };
    // The shape faces -z: its normal is U x V for a rectangle.
    lightItem().edgeU = {0.0f, 1.0f, 0.0f};
    lightItem().edgeV = {1.0f, 0.0f, 0.0f};
    lightItem().discNormal = {0.0f, 0.0f, -1.0f};
    const Case cases[] = {
        {miLIGHT_AREA_RECTANGLE, miRAY_LIGHT, true, false, 0.0f},
        {miLIGHT_AREA_RECTANGLE, miRAY_LIGHT, false, true, 1.0f},
        {miLIGHT_AREA_DISC, miRAY_LIGHT, true, false, 0.0f},
        {miLIGHT_AREA_DISC, miRAY_EYE, true, true, 1.0f},
        {miLIGHT_AREA_SPHERE, miRAY_LIGHT, true, true, 1.0f},
    };
    for (const Case& c : cases) {
        lightItem().areaKind = c.kind;
        light()->type = c.rayType;
        // A light ray from behind runs towards +z; an eye ray sees the back looking along -z.
        const bool towardsPlusZ = (c.rayType == miRAY_LIGHT) == c.fromBehind;
        // The two ray types run opposite ways for the same side: a light ray leaves the shape, an
        // eye ray arrives at it. The disc seen from behind by an eye ray therefore runs along -z,
        // as does the rectangle's light ray from the front.
        shine({0.0f, 0.0f, towardsPlusZ ? 2.0f : -2.0f});
        // The spot shines along -z only.
        const std::vector<const char*> shaders =
            towardsPlusZ ? std::vector<const char*>{"keloVornPointLight"}
                         : std::vector<const char*>{"keloVornPointLight", "keloVornSpotLight"};
        for (const char* shader : shaders) {
            // An unlit light must leave the caller's result as it was, which this unusual colour
            // makes visible.
            const miColor sentinel{0.125f, 0.25f, 0.5f, 0.0f};
            miColor result = sentinel;
            const bool lit = shader == std::string("keloVornPointLight")
                                 ? runLight(shader, pointParameters(), result)
                                 : runLight(shader, spotParameters(7.0f), result);
            EXPECT_EQ(lit, c.lit) << shader << " kind " << c.kind << " ray " << c.rayType;
            if (c.rayType == miRAY_EYE && c.fromBehind) {
                expectRgba(result, {0.0f, 0.0f, 0.0f, 1.0f}, shader);
                expectRgba(base().matte, white, shader);
            } else if (!c.lit) {
                expectRgba(result, sentinel, shader);
            }
        }
    }
    // Detaches the area shape again, so that one-sidedness does not carry over to later lights.
    lightItem().areaKind = miLIGHT_AREA_NONE;
}

// A positive penumbra lies outside the cone, a negative one inside it. With a half cone of 0.5, a
// penumbra of 0.1 ramps from 0.5 to 0.6 rad and one of -0.1 from 0.4 to 0.5.
TEST_F(SceneLightTest, TheSpotConeAndPenumbraRampTheLightAcrossTheEdge) {
    // The ramp is linear in the cosine, not in the angle: 1 at full and 0 at edge. At 0.55 between
    // 0.5 and 0.6 it gives (0.8525 - 0.8253) / (0.8776 - 0.8253), about 0.52.
    const auto ramp = [](double angle, double full, double edge) {
        return static_cast<miScalar>((std::cos(angle) - std::cos(edge)) / (std::cos(full) - std::cos(edge)));
    };
    struct Case {
        miScalar penumbra;
        double angle; // from the axis
        bool lit;
        miScalar factor;
    };
    const Case cases[] = {
        {0.0f, 0.3, true, 1.0f},
        {0.0f, 0.49, true, 1.0f},
        {0.0f, 0.51, false, 0.0f},
        {0.1f, 0.45, true, 1.0f},
        {0.1f, 0.55, true, ramp(0.55, 0.5, 0.6)},
        {0.1f, 0.61, false, 0.0f},
        {-0.1f, 0.35, true, 1.0f},
        {-0.1f, 0.45, true, ramp(0.45, 0.4, 0.5)},
        {-0.1f, 0.51, false, 0.0f},
    };
    for (const Case& c : cases) {
        shineAtAngle(c.angle);
        miColor result{};
        EXPECT_EQ(runLight("keloVornSpotLight", spotParameters(1.0f, c.penumbra), result), c.lit)
            << c.penumbra << " at " << c.angle;
        if (c.lit) {
            EXPECT_NEAR(result.g, c.factor, 1e-5f) << c.penumbra << " at " << c.angle;
        }
    }
}

// Both coordinates fall as the position grows: the +x edge of the cone maps to u = 0 and the -x
// edge to 1. A point halfway to the edge in +y gives v = 0.25.
TEST_F(SceneLightTest, TheSpotsTextureCoordinateProjectsThroughTheCone) {
    struct Case {
        miVector point; // light space, in front of the spot at z = -2
        miScalar u, v;
    };
    const miScalar edge = 2.0f * std::tan(0.5f); // the cone of 1 rad meets z = -2 at this x
    const Case cases[] = {{{0.0f, 0.0f, -2.0f}, 0.5f, 0.5f},
                          {{edge, 0.0f, -2.0f}, 0.0f, 0.5f},
                          {{-edge, 0.0f, -2.0f}, 1.0f, 0.5f},
                          {{0.0f, edge / 2, -2.0f}, 0.5f, 0.25f}};
    for (const Case& c : cases) {
        shine(c.point);
        // The outward penumbra of 0.2 keeps points on the cone's edge lit without stretching the
        // mapping, which still reaches 0 and 1 at the cone itself.
        const miVector seen = coordinateWhileLighting("keloVornSpotLight", spotParameters(1.0f, 0.2f));
        // The third component is expected to hold the point's z in light space, here -2.
        expectRgb({seen.x, seen.y, seen.z, 0}, {c.u, c.v, c.point.z, 0}, "spot coordinate", 1e-5f);
    }
}

// Three pairs of start and end distances: a point is lit if it lies in one of them and unlit in
// the gaps. In the second set 0.6 falls in the region 0.4 to 0.8, while 0.3 falls between 0.2 and
// 0.4.
TEST_F(SceneLightTest, TheSpotIsLitOnlyInsideItsDecayRegions) {
    struct Case {
        miScalar regions[6];
        std::vector<std::pair<miScalar, bool>> distances;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6},
         {{0.5f, false},
          {1.5f, true},
          {2.5f, false},
          {3.5f, true},
          {4.5f, false},
          {5.5f, true},
          {6.5f, false}}},
        {{0, 0.2f, 0.4f, 0.8f, 1, 2}, {{0.6f, true}, {0.3f, false}}},
    };
    for (const Case& c : cases) {
        SpotLightParameters block = spotParameters(1.0f);
        block.useDecayRegions = miTRUE;
        // Pairs each column of the table with its field, in the order start, end for regions 1 to
        // 3. The pointers refer to this iteration's block, so the array has to be built inside the
        // loop.
        miScalar* fields[] = {&block.startDistance1, &block.endDistance1,   &block.startDistance2,
                              &block.endDistance2,   &block.startDistance3, &block.endDistance3};
        for (int k = 0; k < 6; ++k) {
            *fields[k] = c.regions[k];
        }
        for (const auto& [distance, lit] : c.distances) {
            shine({0.0f, 0.0f, -distance});
            miColor result{};
            EXPECT_EQ(runLight("keloVornSpotLight", block, result), lit) << distance;
        }
    }
}

// The cone's half angle of 1 rad is far outside the door at 0.2, so the cuts and ramps seen here
// come from the door.
TEST_F(SceneLightTest, BarnDoorsCutTheSpotAndRampInsideThePenumbra) {
    struct Case {
        miScalar penumbra;
        double angle; // towards +x, the right door
        bool lit;
        miScalar factor;
    };
    // Doors at 0.2 rad in a cone of 2 rad: the sine of the angle to the door.
    const miScalar inner = std::sin(0.2f - 0.05f);
    // This ramp is linear in the sine. At 0.175 rad it gives (0.1741 - 0.1987) / (0.1494 -
    // 0.1987), about 0.5.
    const miScalar outer = std::sin(0.2f);
    const Case cases[] = {
        {0.0f, 0.15, true, 1.0f},
        {0.0f, 0.25, false, 0.0f},
        {-0.05f, 0.1, true, 1.0f},
        {-0.05f, 0.175, true, (static_cast<miScalar>(std::sin(0.175)) - outer) / (inner - outer)},
    };
    for (const Case& c : cases) {
        SpotLightParameters block = spotParameters(2.0f, c.penumbra);
        block.barnDoors = miTRUE;
        // The doors are set alike, so the three that are not being tested do not cut the point
        // before the right one does.
        block.leftBarnDoor = block.rightBarnDoor = block.topBarnDoor = block.bottomBarnDoor = 0.2f;
        shineAtAngle(c.angle);
        miColor result{};
        EXPECT_EQ(runLight("keloVornSpotLight", block, result), c.lit) << c.penumbra << " at " << c.angle;
        if (c.lit) {
            EXPECT_NEAR(result.g, c.factor, 1e-5f) << c.penumbra << " at " << c.angle;
        }
    }
}

// Whether the light reports lit is left open; the rule is that the result holds no NaN or
// infinity. As the result starts at zero, a light that declines to write also passes.
TEST_F(SceneLightTest, BadLightParametersGiveFiniteLight) {
    struct Case {
        const char* what;
        SpotLightParameters block;
        bool fog;
    };
    std::vector<Case> cases;
    SpotLightParameters wide = spotParameters(4.0f); // wider than a half space
    wide.dropoff = 0.5f;
    cases.push_back({"a fractional dropoff behind the light", wide, false});
    SpotLightParameters shut = spotParameters(0.0f);
    shut.fogSpread = 1.0f;
    cases.push_back({"a shut cone in the fog", shut, true});
    SpotLightParameters noSpread = spotParameters(1.0f);
    cases.push_back({"a fog spread of 0", noSpread, true});
    // Ordered comparisons with NaN are false, so a cone of NaN can slip past a range check that is
    // written to reject values.
    SpotLightParameters nanCone = spotParameters(std::nanf(""));
    nanCone.common.useRayTraceShadows = miTRUE;
    nanCone.common.shadowRays = -4;
    nanCone.lightRadius = 0.0f;
    cases.push_back({"a cone of NaN and negative shadow rays", nanCone, false});
    // Gives the fog cases a parent ray that runs downwards and crosses the spot's axis at z = -3.
    state()->dist = 3.0;
    state()->org = {0.0f, 1.0f, -3.0f};
    state()->point = {0.0f, -1.0f, -3.0f};
    state()->dir = {0.0f, -1.0f, 0.0f};
    for (const Case& c : cases) {
        base().flags = c.fog ? envLightFog : 0u;
        // This point is behind the spot, where the cosine to the axis is about -0.8. Raising a
        // negative number to a fractional power such as 0.5 gives NaN.
        shineAtAngle(2.5);
        miColor result{};
        runLight("keloVornSpotLight", c.block, result);
        EXPECT_TRUE(finite(result)) << c.what << ": " << result.r << " " << result.a;
    }
    base().flags = 0;
}

} // namespace

namespace {

AreaLightParameters areaParameters(miInteger decayRate = 0) {
    AreaLightParameters block{};
    block.decayRate = decayRate;
    block.common = unshadowedWhite();
    return block;
}

// Creating the shader builds the square and hangs it on the shader's user pointer. The same shader
// has to serve the whole test, so it is called directly and LightData is reset by hand instead of
// going through runLight(), which creates a new one.
TEST_F(SceneLightTest, TheAreaLightKeepsItsSquareFromInstanceInitToExit) {
    const miTag shader = createShader("keloVornAreaLight", areaParameters(1));
    const auto* data = static_cast<const AreaLightData*>(function(shader).userPointer);
    ASSERT_NE(data, nullptr);
    expectRgb({data->corner[0].x, data->corner[0].y, data->corner[0].z, 0}, {1, 1, 0, 0}, "corner 0");
    expectRgb({data->corner[2].x, data->corner[2].y, data->corner[2].z, 0}, {-1, -1, 0, 0}, "corner 2");
    expectRgb({data->normal.x, data->normal.y, data->normal.z, 0}, {0, 0, -1, 0}, "normal");
    // Starts at a value that is no unit normal, so the comparison fails if nothing is written.
    miVector normal{2, 2, 2};
    kelo::getAreaLightNormal(&normal, *data);
    EXPECT_TRUE(normal.x == data->normal.x && normal.y == data->normal.y && normal.z == data->normal.z);
    struct Case {
        miVector point;
        bool lit;
        miScalar factor;
    };
    // The boundary counts as lit: a point in the plane of the square still gets light, and one on
    // the far side gets none.
    const Case cases[] = {{{0.0f, 0.0f, -2.0f}, true, 0.5f},  // decay 1 at distance 2
                          {{0.0f, 0.0f, -0.5f}, true, 1.0f},  // no decay within 1
                          {{2.0f, 0.0f, 0.0f}, true, 0.5f},   // in the square's plane: lit
                          {{0.0f, 0.0f, 2.0f}, false, 0.0f}}; // behind the square
    for (const Case& c : cases) {
        shine(c.point);
        base().lightData = LightData{};
        miColor result{};
        EXPECT_EQ(call(shader, &result, light()), c.lit) << c.point.z;
        if (c.lit) {
            EXPECT_NEAR(result.g, c.factor, 1e-6f) << c.point.x << " " << c.point.z;
            // LightData carries the shader's own pointer, not a copy, so it must not be used after
            // the shader's exit.
            EXPECT_EQ(base().lightData.areaData, data);
        }
    }
    // Exit clears the user pointer as well as releasing the square. That null is what makes a
    // second exit harmless and lets a later call notice that the shape is gone.
    exitShader(shader);
    EXPECT_EQ(function(shader).userPointer, nullptr);
    exitShader(shader); // a second exit finds nothing to release
    // Clears earlier messages so that the exact comparison below sees the warning of the next call
    // alone.
    clearMessages();
    miColor result{};
    EXPECT_FALSE(call(shader, &result, light()));
    EXPECT_EQ(messages(vorn::test::Channel::warning),
              std::vector<std::string>{"vorn_arealight(): Cannot access shape data!"});
}

} // namespace

namespace {

// The visible intensity of 3 shows up for an eye ray but not for a light ray, which lets a test
// tell the two paths apart.
ShapeLightParameters shapeParameters(miInteger decayRate = 0) {
    ShapeLightParameters block{};
    block.visibleIntensity = 3.0f;
    block.decayRate = decayRate;
    block.common = unshadowedWhite();
    return block;
}

// A rectangle maps -1..1 to 0..1, so x = 0.5 gives 0.75. For a disc u is the radius and v is half
// a turn plus the angle from +x: +y is a quarter turn, giving 0.75, and -x is half a turn, giving
// 1.
TEST_F(SceneLightTest, TheShapeLightsTextureCoordinateFollowsItsKind) {
    struct Case {
        miInteger kind;
        miVector onShape; // light space
        miVector expected;
    };
    const Case cases[] = {
        {miLIGHT_AREA_RECTANGLE, {0.5f, -1.0f, 0.0f}, {0.75f, 0.0f, 0.0f}},
        {miLIGHT_AREA_DISC, {0.0f, 0.5f, 0.0f}, {0.5f, 0.75f, 0.0f}},
        {miLIGHT_AREA_DISC, {-0.6f, 0.0f, 0.0f}, {0.6f, 1.0f, 0.0f}},
        {miLIGHT_AREA_SPHERE, {0.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 0.0f}}, // on the axis
        {miLIGHT_AREA_SPHERE, {1.0f, 0.0f, 1.0f}, {0.625f, 0.5f, 0.0f}},
        {miLIGHT_AREA_CYLINDER, {0.2f, 0.0f, 0.0f}, {0.6f, 0.25f, 0.0f}},
        {miLIGHT_AREA_OBJECT, {3.0f, 3.0f, 3.0f}, {7.0f, 8.0f, 0.0f}}, // the entry as it was
        {miLIGHT_AREA_NONE, {0.3f, 0.4f, 0.5f}, {0.3f, 0.4f, 0.0f}},
    };
    for (const Case& c : cases) {
        lightItem().areaKind = c.kind;
        // A light ray from the sampled point on the shape towards a point below it.
        shine({c.onShape.x, c.onShape.y, c.onShape.z - 2.0f});
        // Has to follow shine(), which resets the origin to zero.
        light()->org = c.onShape;
        // Refilled for each case with values that the other kinds do not produce. The object kind
        // keeps x and y as 7 and 8 while z is expected to become 0.
        light()->texList[0] = {7.0f, 8.0f, 9.0f};
        const miVector seen = coordinateWhileLighting("keloVornShapeLight", shapeParameters());
        expectRgb({seen.x, seen.y, seen.z, 0}, {c.expected.x, c.expected.y, c.expected.z, 0}, "coordinate",
                  1e-5f);
        EXPECT_EQ(light()->texList[0].x, 7.0f) << "restored";
    }
    lightItem().areaKind = miLIGHT_AREA_NONE;
}

// The shape shines along -z, so an eye ray running along +z meets its front. At distance 2 with
// decay 2 a light ray gets 1/4, and the eye ray gets that times the visible intensity: 0.25 * 3 =
// 0.75.
TEST_F(SceneLightTest, FlatShapeLightsShineFromOneSide) {
    struct Case {
        miInteger kind;
        miInteger rayType;
        bool downwards; // the ray runs along -z
        bool lit;
        miColor colour;
    };
    const Case cases[] = {
        {miLIGHT_AREA_RECTANGLE, miRAY_LIGHT, true, true, {0.25f, 0.25f, 0.25f, 1}}, // decay 2 at distance 2
        {miLIGHT_AREA_RECTANGLE, miRAY_LIGHT, false, false, {}},
        {miLIGHT_AREA_DISC, miRAY_EYE, true, true, {0.0f, 0.0f, 0.0f, 1}},     // sees its back
        {miLIGHT_AREA_DISC, miRAY_EYE, false, true, {0.75f, 0.75f, 0.75f, 1}}, // its front, visible x3
        {miLIGHT_AREA_SPHERE, miRAY_LIGHT, false, true, {0.25f, 0.25f, 0.25f, 1}},
    };
    for (const Case& c : cases) {
        lightItem().areaKind = c.kind;
        light()->type = c.rayType;
        shine({0.0f, 0.0f, c.downwards ? -2.0f : 2.0f});
        miColor result{0.5f, 0.5f, 0.5f, 0.5f};
        EXPECT_EQ(runLight("keloVornShapeLight", shapeParameters(2), result), c.lit)
            << c.kind << " " << c.rayType;
        if (c.lit) {
            expectRgba(result, c.colour, "shape light");
        }
    }
    light()->type = miRAY_LIGHT;
    lightItem().areaKind = miLIGHT_AREA_NONE;
}

} // namespace

namespace {

// A volume light's block with two-entry ramps after it: the colour ramp from
// black at 0 to white at 1, the penumbra ramp from 0 to 1.
std::vector<unsigned char> volumeBlock(miInteger shape, miInteger mode, miScalar arc = 360.0f,
                                       miScalar coneEndRadius = 1.0f) {
    constexpr size_t colourEntries = 168;   // the colour ramp's storage (24) + 6 entries
    constexpr size_t penumbraEntries = 224; // the penumbra ramp's storage (56) + 14 entries
    std::vector<unsigned char> bytes(penumbraEntries + 2 * sizeof(RampFloatEntry), 0);
    VolumeLightParameters block{};
    block.shape = shape;
    block.lightDirection = mode;
    block.arc = arc;
    block.coneEndRadius = coneEndRadius;
    // first counts entries from the ramp's own storage field, not from the start of the block:
    // (168 - 24) / 24 = 6. The distance must be a whole number of entries, or the division would
    // round down to a wrong place.
    block.colorRamp.first = (colourEntries - offsetof(VolumeLightParameters, colorRamp.storage)) / 24;
    block.colorRamp.count = 2;
    block.penumbraRamp.first = (penumbraEntries - offsetof(VolumeLightParameters, penumbraRamp.storage)) / 12;
    block.penumbraRamp.count = 2;
    block.common = unshadowedWhite();
    block.fogIntensity = 1.0f;
    std::memcpy(bytes.data(), &block, sizeof block);
    const RampColorEntry colours[2] = {{0.0f, {0, 0, 0, 1}, RAMP_LINEAR}, {1.0f, {1, 1, 1, 1}, RAMP_LINEAR}};
    const RampFloatEntry penumbra[2] = {{0.0f, 0.0f, RAMP_LINEAR}, {1.0f, 1.0f, RAMP_LINEAR}};
    std::memcpy(bytes.data() + colourEntries, colours, sizeof colours);
    std::memcpy(bytes.data() + penumbraEntries, penumbra, sizeof penumbra);
    return bytes;
}

class VolumeLightTest : public SceneLightTest {
  protected:
    // Passes raw bytes with their full size instead of the typed block, because the struct's size
    // would leave out the ramp entries behind it.
    bool runVolume(const std::vector<unsigned char>& block, miColor& result) {
        base().lightData = LightData{};
        return call(createShader("keloVornVolumeLight", block.data(), block.size(), {}), &result, light());
    }
};

TEST_F(VolumeLightTest, TheShapesColourAndDirectThePointsInsideThem) {
    // The order supplies the shape numbers 0 to 3 that the light receives, so it must not be
    // rearranged. The light fog test passes the sphere as a plain 1.
    enum { box, sphere, cylinder, cone };
    struct Case {
        const char* what;
        miInteger shape;
        miInteger mode;
        miVector point; // light space
        bool lit;
        miScalar green;
        miVector direction; // the state's direction afterwards; none: not checked
        miScalar arc = 360.0f;
        miScalar coneEndRadius = 1.0f;
    };
    // The expected direction for mode 2, and also for mode 0 at the centre, where there is no
    // direction away from it.
    const miVector down{0.0f, -1.0f, 0.0f};
    const Case cases[] = {
        {"sphere centre", sphere, 0, {0, 0, 0}, true, 1.0f, down},
        {"sphere below the centre", sphere, 0, {0, -0.5f, 0}, true, 0.5f, down},
        {"sphere, towards the centre", sphere, 1, {0, -0.5f, 0}, true, 0.5f, {0, 1, 0}},
        // Outside the sphere the light is black but still shines away from the centre.
        {"beside the sphere", sphere, 0, {0.8f, 0, 0.8f}, true, 0.0f, {0.70710678f, 0, 0.70710678f}},
        {"beside the sphere, along the axis", sphere, 2, {0.8f, 0, 0.8f}, true, 0.0f, down},
        {"box centre", box, 2, {0, 0, 0}, true, 1.0f, down},
        {"box near a face", box, 0, {0.999f, 0, 0}, true, 0.0f, {}},
        {"cylinder", cylinder, 2, {0.5f, 0.5f, 0}, true, 0.25f, down},
        {"cone along the axis", cone, 2, {0, -0.5f, 0}, true, 0.5f, down},
        {"cone away from its origin", cone, 0, {0.3f, -0.4f, 0}, true, 0.35f, {0.6f, -0.8f, 0}},
        {"above the cone", cone, 0, {0, 0.5f, 0}, false, 0.0f, {}},
        {"a cone end radius that closes it", cone, 0, {0.1f, -0.5f, 0}, true, 0.0f, {}, 360.0f, -1.0f},
        {"inside a half arc",
         sphere,
         0,
         {0.3f, 0, 0.3f},
         true,
         1.0f - std::sqrt(0.18f),
         {0.70710678f, 0, 0.70710678f},
         180.0f},
        {"outside a half arc", sphere, 0, {-0.3f, 0, 0.3f}, true, 0.0f, {}, 180.0f},
        {"no arc", sphere, 0, {0, -0.5f, 0}, true, 0.0f, {}, 0.0f},
    };
    for (const Case& c : cases) {
        shine(c.point);
        // Facing +y makes the expected dot_nd simply the negated y of the direction: 1 for
        // straight down, 0.8 for (0.6, -0.8, 0).
        light()->normal = {0.0f, 1.0f, 0.0f};
        miColor result{0.5f, 0.5f, 0.5f, 0.5f};
        EXPECT_EQ(runVolume(volumeBlock(c.shape, c.mode, c.arc, c.coneEndRadius), result), c.lit) << c.what;
        if (!c.lit) {
            continue;
        }
        EXPECT_TRUE(finite(result)) << c.what;
        // The wide tolerance covers the point near the box face, where 1 - 0.999 leaves 0.001
        // rather than exactly 0.
        EXPECT_NEAR(result.g, c.green, 2e-3f) << c.what;
        if (c.green > 0.0f) {
            // The colour ramp's alpha is 1; the penumbra scales only red, green and blue.
            EXPECT_EQ(result.a, 1.0f) << c.what;
        }
        if (c.direction.x != 0.0f || c.direction.y != 0.0f || c.direction.z != 0.0f) {
            expectRgb({light()->dir.x, light()->dir.y, light()->dir.z, 0},
                      {c.direction.x, c.direction.y, c.direction.z, 0}, c.what, 1e-5f);
            // The light changes the ray's direction, so the dot product stored beside it has to be
            // brought up to date as well.
            EXPECT_NEAR(light()->dot_nd, -c.direction.y, 1e-5f) << c.what;
        }
    }
}

// In fog the light is gathered along the parent's ray, so the cases move state() and keep the
// light ray fixed. A fog ray that misses the sphere still returns true, with a green of 0.
TEST_F(VolumeLightTest, TheLightFogGathersTheLightAlongTheFogRay) {
    base().flags = envLightFog;
    struct Case {
        const char* what;
        miVector from, to; // the fog ray, light space
        miScalar green;
    };
    // Through the sphere's centre along x: the points at x = -0.5, 0 and 0.5
    // give 0.5 + 1 + 0.5, times |q3 - q1| / 6 = 1 / 6.
    const Case cases[] = {{"through the centre", {-1, 0, 0}, {1, 0, 0}, 2.0f / 6.0f},
                          {"outside", {3, 3, 3}, {5, 3, 3}, 0.0f}};
    shine({0.0f, -0.1f, 0.0f}); // the fog's light sample lies inside the light
    for (const Case& c : cases) {
        state()->org = c.from;
        state()->point = c.to;
        miColor result{};
        EXPECT_TRUE(runVolume(volumeBlock(1, 0), result)) << c.what;
        EXPECT_NEAR(result.g, c.green, 1e-5f) << c.what;
    }
    base().flags = 0;
}

} // namespace
