// The back-side test of a light's rectangle or disc through the stand-in
// renderer: the shape's normal in internal space against the state's ray.
#include "host_test.h"
#include "probe_shaders.h"

namespace {

using AreaLightSideTest = vorn::test::HostTest;

using IsBehind = bool (*)(miState*);

struct Case {
    const char* what;
    miInteger kind;
    miVector shapeVector; // the disc normal, or edge V of a rectangle whose edge U is +x
    bool mirroredZ;       // the light instance mirrors z into internal space
    miInteger rayType;
    miVector direction;
    bool behind;
};

TEST_F(AreaLightSideTest, TheShapesNormalInInternalSpaceAgainstTheRay) {
    const auto isBehind = reinterpret_cast<IsBehind>(probeShaders().symbol("probeIsBehindAreaLight"));
    ASSERT_NE(isBehind, nullptr);
    constexpr miVector up{0, 1, 0};      // rectangle normal +x cross +y = +z
    constexpr miVector forward{0, 0, 1}; // disc normal +z
    constexpr miVector alongZ{0, 0, 1};
    constexpr miVector againstZ{0, 0, -1};
    constexpr miVector acrossZ{1, 0, 0};
    const Case cases[] = {
        {"rectangle, light ray along the normal", miLIGHT_AREA_RECTANGLE, up, false, miRAY_LIGHT, alongZ,
         false},
        {"rectangle, light ray against the normal", miLIGHT_AREA_RECTANGLE, up, false, miRAY_LIGHT, againstZ,
         true},
        {"rectangle, light ray across the normal", miLIGHT_AREA_RECTANGLE, up, false, miRAY_LIGHT, acrossZ,
         true},
        {"rectangle, eye ray along the normal", miLIGHT_AREA_RECTANGLE, up, false, miRAY_EYE, alongZ, true},
        {"rectangle, eye ray against the normal", miLIGHT_AREA_RECTANGLE, up, false, miRAY_EYE, againstZ,
         false},
        {"disc, light ray along the normal", miLIGHT_AREA_DISC, forward, false, miRAY_LIGHT, alongZ, false},
        {"disc mirrored into internal space", miLIGHT_AREA_DISC, forward, true, miRAY_LIGHT, alongZ, true},
        {"rectangle mirrored into internal space", miLIGHT_AREA_RECTANGLE, up, true, miRAY_LIGHT, againstZ,
         false},
        {"sphere", miLIGHT_AREA_SPHERE, forward, false, miRAY_LIGHT, againstZ, false},
        {"no area shape", miLIGHT_AREA_NONE, forward, false, miRAY_LIGHT, againstZ, false},
    };
    for (const Case& c : cases) {
        const miTag light = addItem<miLight>(miDB_LIGHT);
        miLight& record = item<miLight>(light);
        record.areaKind = c.kind;
        record.edgeU = {1, 0, 0};
        record.edgeV = c.shapeVector;
        record.discNormal = c.shapeVector;
        const miTag instance = addInstance(light);
        if (c.mirroredZ) {
            item<miInstance>(instance).toWorld[10] = -1.0f;
            item<miInstance>(instance).toObject[10] = -1.0f;
        }
        state()->lightInstance = instance;
        state()->type = c.rayType;
        state()->dir = c.direction;
        EXPECT_EQ(isBehind(state()), c.behind) << c.what;
    }
    state()->lightInstance = 0;
    EXPECT_FALSE(isBehind(state())) << "no light instance";
}

} // namespace
