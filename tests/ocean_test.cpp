// The ocean through its export: the wave model as displacement calls answer it
// (band weights, swapped wavelengths, the regular wave and the turbulent
// trains, the direction spread, foam below its emission threshold, one
// evaluation per displacement call), a connected height offset bending the
// normal and moving the reference position only for its own calls, the foam
// composite, the Fresnel reflectivity, and the renderer's displacement of a
// grid by the shader.
#include "displacement.h"
#include "mesh_reader.h"
#include "shaders/keloOceanFoam.h"
#include "shaders/keloOceanParameters.h"
#include "shaders/keloOceanShading.h"
#include "shading/keloObjectIrradianceOptions.h"
#include "shipped_declarations.h"
#include "surface_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using vorn::test::SurfaceFixture;

constexpr double pi = 3.14159265358979323846;

// A single entry makes the ramp the same at every position, so each band gets the same factor
// whatever its wavelength.
ParameterArray<RampFloatEntry> constantRamp(miScalar value) {
    return {0, 1, {{0.0f, value, RAMP_LINEAR}}};
}

// One band of a regular wave along x, wavelength 4, still and without foam.
OceanShaderParameters waveBlock() {
    // Everything not set below is zero: time, drift, direction spread, foam and height offset.
    // Tests copy this block and change only what they examine.
    OceanShaderParameters b{};
    b.writeOperation = 1;
    b.writeFactor = 1.0f;
    b.matteOpacityMode = 1;
    b.matteOpacity = 1.0f;
    b.refractiveIndex = 1.0f;
    b.scale = 1.0f;
    b.windDirection = {1.0f, 0.0f, 0.0f};
    // With one band only the longest wavelength, 4, takes part; the shortest one matters once a
    // test raises the count.
    b.bandCount = 1.0f;
    b.minWavelength = 0.5f;
    b.maxWavelength = 4.0f;
    b.heightRamp = constantRamp(1.0f);
    b.turbulenceRamp = constantRamp(0.0f);
    b.peakingRamp = constantRamp(0.0f);
    b.waveSpeed = 1.0f;
    b.normalBlur = 0.05f;
    return b;
}

struct Waves {
    miScalar height;
    miScalar foam;
};

class OceanTest : public SurfaceFixture {
  protected:
    // The result size is set to the whole return struct because the tests read the wave height and
    // the foam beside the surface colour. Each call creates a new shader item.
    miTag ocean(const OceanShaderParameters& block) {
        const miTag tag = createShader("keloVornOceanShader", block);
        setResultSize(tag, sizeof(OceanShaderReturnType));
        return tag;
    }

    // The shader's answer to a displacement call at (x, 0, z).
    Waves displace(miTag shader, miScalar x, miScalar z, miInteger rayType = miRAY_DISPLACE) {
        state()->type = rayType;
        state()->point = {x, 0.0f, z};
        state()->normal = {0.0f, 1.0f, 0.0f};
        OceanShaderReturnType result{};
        // The colour starts at 9, so reading 0 after the call proves that the shader cleared it. A
        // zeroed start would prove nothing.
        result.surface.color = {9.0f, 9.0f, 9.0f, 9.0f};
        EXPECT_TRUE(call(shader, &result));
        EXPECT_EQ(result.surface.color.r, 0.0f) << "a displacement call shades nothing";
        // The ray type goes back to an eye ray because shadedNormal() does not set it, and tests
        // call it after displace().
        state()->type = miRAY_EYE;
        return {result.waveHeight, result.foamAmount};
    }

    // This form creates a shader for the one sample; tests that sample many points or count
    // evaluations keep the tag and use the other form.
    Waves displace(const OceanShaderParameters& block, miScalar x, miScalar z) {
        return displace(ocean(block), x, z);
    }

    // The normal an eye-ray sample at (x, 0, 0) writes, facing up.
    miColor shadedNormal(miTag shader, miScalar x) {
        state()->point = {x, 0.0f, 0.0f};
        state()->normal = state()->normalGeom = {0.0f, 1.0f, 0.0f};
        state()->dir = {0.0f, -1.0f, 0.0f};
        // The value must agree with the two vectors above: the dot product of (0, 1, 0) and (0,
        // -1, 0) is -1.
        state()->dot_nd = -1.0f;
        OceanShaderReturnType result{};
        EXPECT_TRUE(call(shader, &result));
        // The normal is read from its render pass, not from the result, so a test has to call
        // prepareEveryPass() first.
        return pass(PASS_NORMAL);
    }
};

TEST_F(OceanTest, BandsFallFromTheLongestWavelengthAndTheLastIsWeightedByTheFraction) {
    // At the origin at time 0 every regular band adds its wavelength times 0.125.
    struct Case {
        miScalar bandCount;
        int lastBand;
        double lastWeight;
    };
    const Case cases[] = {{4.0f, 3, 0.99999}, {4.5f, 4, 0.49999}, {1.0f, 0, 0.99999},
                          {0.5f, 0, 0.49999}, {0.0f, -1, 0.0},    {-3.0f, -1, 0.0}};
    for (const Case& c : cases) {
        OceanShaderParameters block = waveBlock();
        block.bandCount = c.bandCount;
        // The small subtraction keeps a whole count from starting another band: 4 becomes 3.99999,
        // so the last band is 3 with weight 0.99999, while 4.5 ends with band 4 at 0.49999. Counts
        // of 0 and below leave no band, and the sum stays 0.
        const double n = c.bandCount - 0.00001;
        // The ratio is chosen so that n steps lead from wavelength 4 down to 0.5. For a count of 4
        // it is about 0.595, which gives the bands 4, 2.38, 1.41 and 0.84.
        const double ratio = std::exp(std::log(0.5 / 4.0) / n);
        double expected = 0.0;
        for (int i = 0; i <= c.lastBand; ++i) {
            expected += 0.125 * 4.0 * std::pow(ratio, i) * (i == c.lastBand ? c.lastWeight : 1.0);
        }
        EXPECT_NEAR(displace(block, 0.0f, 0.0f).height, expected, 2e-5) << "bandCount " << c.bandCount;
    }
}

TEST_F(OceanTest, SwappedWavelengthsGiveTheSameWaves) {
    OceanShaderParameters block = waveBlock();
    // A fractional band count, turbulence, peaking, drift, spread and foam are all switched on, so
    // each part that depends on the wavelengths takes part in the comparison.
    block.bandCount = 3.5f;
    block.turbulenceRamp = constantRamp(0.6f);
    block.peakingRamp = constantRamp(0.5f);
    block.time = 1.3f;
    block.driftSpeed = 0.4f;
    block.directionSpread = 0.3f;
    block.foamEmission = 0.8f;
    block.foamThreshold = 0.5f;
    OceanShaderParameters swapped = block;
    std::swap(swapped.minWavelength, swapped.maxWavelength);
    const miTag ordered = ocean(block);
    const miTag reversed = ocean(swapped);
    for (const miScalar x : {0.0f, 0.7f, 2.9f, -5.1f}) {
        // The samples lie on a slanted line, so both coordinates change. Equality is exact: once
        // ordered, the two blocks must lead to the same arithmetic.
        const Waves a = displace(ordered, x, 1.1f * x);
        const Waves b = displace(reversed, x, 1.1f * x);
        EXPECT_EQ(a.height, b.height) << x;
        EXPECT_EQ(a.foam, b.foam) << x;
    }
}

TEST_F(OceanTest, TurbulenceMixesTheRegularWaveWithTheTrains) {
    // Turbulence 0: one band (weight 0.99999) is the regular wave of amplitude
    // 0.125 L along the wind.
    const double amplitude = 0.125 * 4.0 * 0.99999;
    OceanShaderParameters alongZ = waveBlock();
    // The second component of the wind direction points along world z. Its length of 2 must not
    // matter, since the same amplitude is expected as for the unit vector along x.
    alongZ.windDirection = {0.0f, 2.0f, 0.0f};
    const miTag regularX = ocean(waveBlock());
    const miTag regularZ = ocean(alongZ);
    for (const double x : {0.0, 1.0, 2.0, 3.0, 0.5}) {
        const double expected = amplitude * std::cos(2.0 * pi * x / 4.0);
        EXPECT_NEAR(displace(regularX, static_cast<miScalar>(x), 0.3f).height, expected, 2e-5) << x;
        EXPECT_NEAR(displace(regularZ, 0.3f, static_cast<miScalar>(x)).height, expected, 2e-5) << x;
    }
    // Turbulence 1 at time 0: only the trains, whose directions do not follow the wind.
    OceanShaderParameters trains = waveBlock();
    trains.turbulenceRamp = constantRamp(1.0f);
    OceanShaderParameters trainsAlongZ = trains;
    trainsAlongZ.windDirection = alongZ.windDirection;
    const miTag turbulentX = ocean(trains);
    const miTag turbulentZ = ocean(trainsAlongZ);
    bool differsFromTheRegularWave = false;
    for (const miScalar x : {0.0f, 1.0f, 2.5f}) {
        const miScalar h = displace(turbulentX, x, 0.4f).height;
        EXPECT_EQ(h, displace(turbulentZ, x, 0.4f).height) << x;
        // The two waves may happen to meet at one sample, so it is enough that they differ at one
        // of the three.
        differsFromTheRegularWave |= std::fabs(h - displace(regularX, x, 0.4f).height) > 1e-3f;
    }
    EXPECT_TRUE(differsFromTheRegularWave);
}

TEST_F(OceanTest, ASpreadAboveOneStopsTheTrainsFollowingTheirBand) {
    // The trains of a travelling band sit k x its advection ahead, k = (1 - spread) x 0.7.
    const auto height = [&](miScalar spread) {
        OceanShaderParameters block = waveBlock();
        block.turbulenceRamp = constantRamp(1.0f);
        // At time 0 a band has not moved and the spread would have nothing to act on, so the time
        // must not be 0.
        block.time = 2.0f;
        block.directionSpread = spread;
        return displace(block, 0.8f, -0.3f).height;
    };
    // Spreads of 1.5 and 3 would give k = -0.35 and -1.4, yet they must equal the result of spread
    // 1, where k is 0. So k stops at zero instead of turning negative. Spreads 0.25 and 0.5 give
    // 0.525 and 0.35 and must differ.
    EXPECT_EQ(height(1.5f), height(3.0f));
    EXPECT_EQ(height(1.5f), height(1.0f));
    EXPECT_NE(height(0.25f), height(0.5f));
}

TEST_F(OceanTest, FoamNeedsEmissionAboveItsThreshold) {
    OceanShaderParameters block = waveBlock();
    block.bandCount = 3.0f;
    block.heightRamp = constantRamp(4.0f); // steep waves
    block.turbulenceRamp = constantRamp(0.5f);
    block.foamThreshold = 1.0f;
    block.foamOffset = 0.25f;
    // An emission this small counts as none, so the foam is exactly the offset, 0.25, even on
    // these steep waves.
    block.foamEmission = 0.00001f;
    OceanShaderParameters foaming = block;
    foaming.foamEmission = 1.0f;
    const miTag quiet = ocean(block);
    const miTag breaking = ocean(foaming);
    // Foam does not have to appear at every place, so the largest amount over 40 samples, up to x
    // = 14.43, is what counts. It must exceed 0.5, more than the offset alone gives.
    miScalar most = 0.0f;
    for (int k = 0; k < 40; ++k) {
        const miScalar x = 0.37f * static_cast<miScalar>(k);
        EXPECT_EQ(displace(quiet, x, 0.5f).foam, 0.25f) << x;
        most = std::fmax(most, displace(breaking, x, 0.5f).foam);
    }
    EXPECT_GT(most, 0.5f);
}

TEST_F(OceanTest, ADisplacementCallEvaluatesTheWavesOnceAndAShadingCallThreeTimes) {
    prepareEveryPass();
    OceanShaderParameters block = waveBlock();
    const miTag shader = ocean(block);
    connectValue(shader, offsetof(OceanShaderParameters, heightOffset), 0.75f);
    // The plain wave comes from a separate shader without a connection, so reading it does not add
    // to the evaluation count checked below.
    const miScalar wave = displace(ocean(waveBlock()), 1.0f, 0.0f).height;
    EXPECT_NEAR(displace(shader, 1.0f, 0.0f).height, wave + 0.75f, 1e-6f);
    // The connected offset is evaluated once per wave evaluation, which makes it a counter. The
    // counts add up over the test: 1, then 2 after the second displacement type, then 5 after
    // shading.
    EXPECT_EQ(evaluations(shader, offsetof(OceanShaderParameters, heightOffset)), 1);
    EXPECT_NEAR(displace(shader, 1.0f, 0.0f, miRAY_MRFM_DISPLACE_CODE).height, wave + 0.75f, 1e-6f);
    EXPECT_EQ(evaluations(shader, offsetof(OceanShaderParameters, heightOffset)), 2);
    shadedNormal(shader, 1.0f);
    EXPECT_EQ(evaluations(shader, offsetof(OceanShaderParameters, heightOffset)), 5);
}

TEST_F(OceanTest, AConnectedHeightOffsetBendsTheNormalAndAConstantOneDoesNot) {
    prepareEveryPass();
    OceanShaderParameters flat = waveBlock();
    // Without bands the surface is the height offset alone, so any tilt of the normal must come
    // from it.
    flat.bandCount = 0.0f;
    flat.heightOffset = 0.5f;
    const miColor level = shadedNormal(ocean(flat), 1.0f);
    EXPECT_NEAR(level.r, 0.0f, 1e-6f);
    EXPECT_NEAR(level.g, 1.0f, 1e-6f);

    startOver();
    prepareEveryPass();
    // The offset rises with x wherever the reference position is.
    const miTag sloped = ocean(flat);
    const miTag value = connectValue(sloped, offsetof(OceanShaderParameters, heightOffset), 0.0f);
    std::vector<miVector> seen;
    // The script stands in for the connected value: it notes where it is asked and answers with a
    // height that rises by 0.5 per unit of x. Such a slope, taken in full, would tilt the normal
    // to x = -0.5 / √1.25, about -0.45; the test asks only for less than -0.1.
    evaluationScripts().set(value, [&](void* result, size_t, miState* s) {
        seen.push_back(s->point);
        *static_cast<miScalar*>(result) = 0.5f * s->point.x;
    });
    const miColor bent = shadedNormal(sloped, 1.0f);
    EXPECT_LT(bent.r, -0.1f);
    // The size is asserted before the entries are read. The order is the point itself, a step
    // along +x, then a step along +z with x put back, so the second step does not build on the
    // first.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].x, 1.0f);
    EXPECT_GT(seen[1].x, 1.0f);
    EXPECT_EQ(seen[2].x, 1.0f);
    EXPECT_GT(seen[2].z, 0.0f);
    EXPECT_EQ(state()->point.x, 1.0f) << "the moved position is put back";
}

TEST_F(OceanTest, TheReferencePositionIsTheNamedTextureVectorWhenTheStateHasIt) {
    prepareEveryPass();
    OceanShaderParameters flat = waveBlock();
    flat.bandCount = 0.0f;
    const miTag shader = ocean(flat);
    const miTag value = connectValue(shader, offsetof(OceanShaderParameters, heightOffset), 0.0f);
    std::vector<miVector> seen;
    // Only the first texture vector is recorded and no result is written, since this test is about
    // where the shader looks and not about the height.
    evaluationScripts().set(value, [&](void*, size_t, miState* s) { seen.push_back(s->texList[0]); });
    miVector textures[1] = {{7.0f, 8.0f, 9.0f}};
    state()->texList = textures;
    // One texture vector makes index 0 the only valid one. Index 1 is the first beyond the end,
    // and 1000000 lies so far out that it must not be used to read memory.
    state()->textureCount = 1;
    for (const miInteger index : {0, 1, 1000000}) {
        VornObjectUserData data{};
        // The marker is read from the library itself, so the test does not repeat its value.
        data.magic = *static_cast<const miUint*>(library().symbol("VORN_MAGIC"));
        data.referencePositionIndex = index;
        const miTag object = addItem<miObject>(miDB_OBJECT);
        item<miObject>(object).userData = addUserData(data);
        // The shader gets from the state's instance to the object and from there to the user data,
        // so all three are made anew for each index.
        state()->instance = addInstance(object);
        seen.clear();
        shadedNormal(shader, 1.0f);
        ASSERT_EQ(seen.size(), 3u) << index;
        EXPECT_EQ(textures[0].x, 7.0f) << "the texture vector is put back unconverted";
        EXPECT_EQ(textures[0].z, 9.0f);
        // Index 0 moves the texture vector for the re-evaluations; an index beyond the
        // state's texture vectors moves the intersection point instead.
        EXPECT_EQ(seen[1].x != 7.0f, index == 0) << index;
    }
}

TEST(OceanFoam, TheFoamCoversTheColourByItsAmount) {
    struct Case {
        miScalar foam;
        miScalar tint, cover, kept;
    };
    // The rows fit tint = min(foam, 0.5), cover = max(foam - 0.3, 0) and kept = max(1 - cover / 2,
    // 0). Foam 0.5 covers by 0.2 and keeps 0.9, while at 2.3 the cover is 2 and nothing is kept.
    const Case cases[] = {{0.2f, 0.2f, 0.0f, 1.0f},
                          {0.5f, 0.5f, 0.2f, 0.9f},
                          {2.3f, 0.5f, 2.0f, 0.0f},
                          {5.0f, 0.5f, 4.7f, 0.0f}};
    for (const Case& c : cases) {
        const kelo::OceanFoamCover f = kelo::oceanFoamCover(c.foam);
        EXPECT_NEAR(f.tint, c.tint, 1e-6f) << c.foam;
        EXPECT_NEAR(f.cover, c.cover, 1e-6f) << c.foam;
        EXPECT_NEAR(f.kept, c.kept, 1e-6f) << c.foam;
    }
    const miColor light{0.4f, 0.5f, 0.6f, 1.0f};
    const miColor white{1.0f, 1.0f, 1.0f, 1.0f};
    miColor colour{0.2f, 0.2f, 0.2f, 1.0f};
    miColor matte{0.0f, 0.0f, 0.0f, 0.0f};
    miColor transparency{1.0f, 1.0f, 1.0f, 1.0f};
    // At foam 2.3 cover times tint is 2 * 0.5 = 1 and kept is 0. The old colour 0.2 drops out, and
    // green becomes the light's own 0.5.
    oceanFoamComposite(2.3f, white, light, &colour, 2, &matte, &transparency);
    EXPECT_FLOAT_EQ(colour.g, 0.5f) << "deep foam is its light alone";
    EXPECT_FLOAT_EQ(matte.r, 1.0f);
    EXPECT_FLOAT_EQ(transparency.b, 0.0f);
    miColor untouched = colour;
    // Without foam the colour stays as it is. This call also passes null for the matte and the
    // transparency, which the function has to accept here.
    oceanFoamComposite(0.0f, white, light, &untouched, 2, nullptr, nullptr);
    EXPECT_EQ(untouched.r, colour.r);
}

TEST(OceanReflection, TheFresnelFactorLowersTheReflectivityAwayFromGrazing) {
    // An index of 1 switches the Fresnel factor off: the given reflectivity comes back unchanged
    // although the cosine is 0.3.
    EXPECT_EQ(oceanFresnelReflectivity(0.8f, 1.0f, 0.3f), 0.8f);
    // Facing the surface of index 1.5: ((1 - 1.5) / (1 + 1.5))^2 in both polarisations.
    EXPECT_NEAR(oceanFresnelReflectivity(1.0f, 1.5f, 1.0f),
                0.5f * (0.04f + std::pow((2.25f - 1.5f) / 3.75f, 2.0f)), 1e-6f);
    // A cosine of 0 is a grazing view, where the whole reflectivity remains.
    EXPECT_NEAR(oceanFresnelReflectivity(1.0f, 1.5f, 0.0f), 1.0f, 1e-6f);
    // For an index below 1 the textbook formula takes the root of n² - 1 + c², which is negative
    // for 0.5 at cosine 0 (-0.75) and would give NaN. An index of 0 or less is no physical value,
    // yet the result must stay finite.
    for (const miScalar n : {0.0f, -1.0f, 0.5f}) {
        for (const miScalar c : {0.0f, 0.5f, 1.0f}) {
            EXPECT_TRUE(std::isfinite(oceanFresnelReflectivity(1.0f, n, c))) << n << " " << c;
        }
    }
}

TEST_F(OceanTest, TheRendererMovesAGridsVerticesByTheWaveHeight) {
    const miTag shader = ocean(waveBlock());
    vorn::scene::DisplacementCall displacement;
    displacement.shader = shader;
    displacement.declaration = vorn::test::shippedDeclarations().find("keloVornOceanShader");
    displacement.camera = &camera();
    displacement.cameraInstance = cameraInstanceTag();
    // Over a length of 8, 32 divisions put the vertices 0.25 apart along x, so each wave of length
    // 4 is sampled 16 times.
    const nlohmann::json grid = {{"size", {8, 2}}, {"divisions", {32, 2}}};
    vorn::scene::Transform lifted{};
    for (int k = 0; k < 4; ++k) {
        // Elements 0, 5, 10 and 15 form the diagonal of a 4 by 4 matrix, so both matrices start as
        // the identity. They are filled by hand and must stay inverse to each other, which is why
        // the lift below has opposite signs.
        lifted.toWorld[5 * k] = lifted.toObject[5 * k] = 1.0f;
    }
    lifted.toWorld[13] = 1.0f; // object to world: up by 1
    lifted.toObject[13] = -1.0f;
    const vorn::geometry::Mesh flat = vorn::scene::readGrid(vorn::scene::JsonNode(grid, ""));
    const vorn::geometry::Mesh moved = vorn::scene::displacedMesh(flat, lifted, displacement, host());
    ASSERT_EQ(moved.positions.size(), flat.positions.size());
    const double amplitude = 0.125 * 4.0 * 0.99999;
    for (size_t v = 0; v < moved.positions.size(); ++v) {
        const vorn::geometry::Vec3& p = moved.positions[v];
        // Only the height changes. The expected y does not contain the lift of 1, because the
        // moved vertices are still in object space.
        EXPECT_EQ(p.x, flat.positions[v].x);
        EXPECT_NEAR(p.y, amplitude * std::cos(2.0 * pi * p.x / 4.0), 1e-5) << v;
    }
    // The crest's normal faces about up; on the slope beside it, it leans away from the crest.
    EXPECT_LT(std::fabs(moved.normals[16].x), 0.1);
    // Vertex 17 is one step of 0.25 from the crest at vertex 16. The wave falls there with a slope
    // of about -0.30, which gives a normal with x near 0.29.
    EXPECT_GT(moved.normals[17].x, 0.2);
}

} // namespace
