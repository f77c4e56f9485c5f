// The specular materials through the Surface pipeline with scripted light
// samples and traced rays: the highlight of each lobe's edge cases, the
// highlight factor of rays other than eye rays, the reflection weights, the
// anisotropic frame's rotation and the hair tube's two tangents.
#include "kelo/keloShadingModels.h"
#include "library_export.h"
#include "shaders/keloAnisotropicParameters.h"
#include "shaders/keloHairTubeParameters.h"
#include "surface/keloSpecularParameters.h"
#include "surface_fixture.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace vorn::test;

constexpr miColor specularColour{0.5f, 0.75f, 1.0f, 1.0f};
constexpr miColor reflectedColour{0.4f, 0.2f, 0.8f, 1.0f};

// The Lambert test block as the head of a specular block, with a tail that
// reflects one ray.
template <typename Block> Block specularBlock() {
    Block block{};
    const LambertParameters head = lambertBlock();
    std::memcpy(static_cast<void*>(&block), &head, sizeof head);
    block.specularColor = specularColour;
    block.reflectionLimit = 2;
    block.reflectionRays = 1;
    block.reflectedSpecularFactor = 1.0f;
    return block;
}

PhongParameters phongBlock(miScalar power) {
    auto block = specularBlock<PhongParameters>();
    block.cosinePower = power;
    return block;
}

PhongEParameters phongEBlock(miScalar roughness, miScalar size, const miColor& whiteness) {
    auto block = specularBlock<PhongEParameters>();
    block.roughness = roughness;
    block.highlightSize = size;
    block.whiteness = whiteness;
    return block;
}

BlinnParameters blinnBlock() {
    auto block = specularBlock<BlinnParameters>();
    block.eccentricity = 0.3f;
    block.specularRollOff = 0.7f;
    return block;
}

AnisotropicParameters anisotropicBlock(miScalar tauU, miScalar tauV, miScalar rotation) {
    auto block = specularBlock<AnisotropicParameters>();
    block.correlationLengthU = tauU;
    block.correlationLengthV = tauV;
    block.surfaceRoughness = 0.1f;
    block.rotation = rotation;
    block.fresnelIndex = 1.5f;
    return block;
}

// A white ramp; the colour parameter is the hair's colour.
HairTubeShaderParameters hairTubeBlock(miScalar tilt, miScalar secondaryWeight) {
    auto block = specularBlock<HairTubeShaderParameters>();
    block.colorRamp.first = 0;
    block.colorRamp.count = 1;
    block.colorRamp.storage[0] = {0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, RAMP_LINEAR};
    block.specularPower = 4.0f;
    block.secondarySpecularPower = 4.0f;
    block.secondarySpecularWeight = secondaryWeight;
    block.tilt = tilt;
    block.specularColor = diffuseColour;
    return block;
}

class SpecularTest : public SurfaceFixture {
  protected:
    // The highlight of one light sample along `direction`, as the result's specular slot holds it.
    template <typename Block>
    miColor highlight(const Block& block, const char* shader, const miVector& direction = {0, 0, 1}) {
        LightSample sample;
        sample.color = lightColour;
        sample.direction = direction;
        sample.dotNL = direction.z;
        tracing().queueLightSample(addLight(), sample);
        return shade(surface(block, shader)).specular;
    }

    // The reflection slot with one traced ray answering the reflected colour;
    // `traced` tells whether the ray was traced.
    template <typename Block> miColor reflection(const Block& block, const char* shader, bool& traced) {
        options().trace = miTRUE;
        TraceAnswer mirror;
        mirror.color = reflectedColour;
        mirror.instance = addInstance(addItem<miObject>(miDB_OBJECT));
        tracing().queueTrace(mirror);
        const miColor result = shade(surface(block, shader)).reflection;
        traced = tracing().pendingTraces() == 0;
        return result;
    }
};

// The view ray (0, -0.6, -0.8) mirrors to (0, -0.6, 0.8): the light along the
// normal lies at cos 0.8 from it.
TEST_F(SpecularTest, TheLobesEdgeCases) {
    EXPECT_NO_FATAL_FAILURE(expectRgb(highlight(phongBlock(0.0f), "keloVornPhong"),
                                      times(specularColour, lightColour), "cosine power 0"));
    startOver();
    EXPECT_NO_FATAL_FAILURE(expectRgb(highlight(phongBlock(1e4f), "keloVornPhong"),
                                      scaled(times(specularColour, lightColour), 4.54e-5f), "a large power"));
    startOver();
    expectRgb(highlight(phongEBlock(0.0f, 0.0f, {1, 1, 1, 1}), "keloVornPhongE"), black, "PhongE of size 0");
    startOver();
    // Whiteness 1 leaves the specular colour; 0 tints it by the surface colour.
    const miColor white = highlight(phongEBlock(0.0f, 0.5f, {1, 1, 1, 1}), "keloVornPhongE");
    startOver();
    const miColor tinted = highlight(phongEBlock(0.0f, 0.5f, {0, 0, 0, 1}), "keloVornPhongE");
    ASSERT_GT(white.r, 0.0f) << "roughness 0 still gives a highlight";
    expectRgb(tinted, times(white, diffuseColour), "tinted by the colour");
    startOver();
    const miVector L{0, 0, 1};
    const miVector N{0, 0, 1};
    const miScalar blinn =
        LIBRARY_EXPORT(compute_blinn_specular)(0.8f, 0.8f, &L, 0.3f, 0.7f, 1.0f, &N, state());
    expectRgb(highlight(blinnBlock(), "keloVornBlinn"), scaled(times(specularColour, lightColour), blinn),
              "Blinn");
}

TEST_F(SpecularTest, RaysOtherThanEyeRaysLoseTheHighlightWithAFactorOfZero) {
    PhongParameters phong = phongBlock(2.0f);
    PhongEParameters phongE = phongEBlock(0.5f, 0.5f, {1, 1, 1, 1});
    BlinnParameters blinn = blinnBlock();
    AnisotropicParameters anisotropic = anisotropicBlock(0.5f, 0.8f, 0.0f);
    phong.reflectedSpecularFactor = phongE.reflectedSpecularFactor = blinn.reflectedSpecularFactor =
        anisotropic.reflectedSpecularFactor = 0.0f;
    const miVector tilted{0.6f, 0.0f, 0.8f};
    for (miRayType type : {miRAY_EYE, miRAY_REFLECT}) {
        SCOPED_TRACE("ray type " + std::to_string(type));
        const bool eye = type == miRAY_EYE;
        auto check = [&](const miColor& c, const char* what) {
            EXPECT_EQ(c.r > 0.0f, eye) << what << ": " << text(c);
            startOver();
            state()->type = type;
            state()->point = {1.0f, 2.0f, -5.0f};
        };
        startOver();
        state()->type = type;
        state()->point = {1.0f, 2.0f, -5.0f};
        check(highlight(phong, "keloVornPhong", tilted), "Phong");
        check(highlight(phongE, "keloVornPhongE", {0, -0.6f, 0.8f}), "PhongE");
        check(highlight(blinn, "keloVornBlinn"), "Blinn");
        check(highlight(anisotropic, "keloVornAnisotropic", tilted), "anisotropic");
    }
}

TEST_F(SpecularTest, ReflectionWeights) {
    struct Case {
        const char* what;
        miScalar weight; // 0: no ray
        miColor colour;  // the reflection's colour
    };
    bool traced = false;
    auto expectReflection = [&](const miColor& result, const Case& c) {
        EXPECT_EQ(traced, c.weight > 0.0f) << c.what;
        expectRgb(result, scaled(times(c.colour, reflectedColour), c.weight), c.what);
        startOver();
    };
    PhongParameters phong = phongBlock(10.0f);
    phong.reflectivity = 3.0f;
    expectReflection(reflection(phong, "keloVornPhong", traced),
                     {"Phong, reflectivity 3", 3.0f, specularColour});
    BlinnParameters blinn = blinnBlock();
    blinn.reflectivity = 3.0f;
    expectReflection(reflection(blinn, "keloVornBlinn", traced),
                     {"Blinn, reflectivity 3", 1.0f, specularColour});
    // Facing the viewer the roll-off curve is the specular roll-off, here 0.
    blinn.reflectionRollOff = miTRUE;
    blinn.specularRollOff = 0.0f;
    state()->dir = {0, 0, -1};
    state()->dot_nd = -1.0f;
    expectReflection(reflection(blinn, "keloVornBlinn", traced), {"Blinn rolled off", 0.0f, specularColour});
    AnisotropicParameters anisotropic = anisotropicBlock(0.5f, 0.8f, 0.0f);
    anisotropic.reflectivity = 2.0f;
    expectReflection(reflection(anisotropic, "keloVornAnisotropic", traced),
                     {"anisotropic, reflectivity 2", 2.0f, specularColour});
    HairTubeShaderParameters hair = hairTubeBlock(0.0f, 0.0f);
    hair.specularColor = black;
    hair.reflectivity = 0.5f;
    expectReflection(reflection(hair, "keloVornHairTubeShader", traced),
                     {"hair tube, black specular colour", 0.5f, {1, 1, 1, 1}});
}

// Turned by 90 degrees, U and V swap roles: the correlation lengths swapped
// give the same highlight. The surface derivatives span the tangent plane.
TEST_F(SpecularTest, RotationOneEightySwapsTheAnisotropicFrame) {
    miVector derivatives[2] = {{1, 0, 0}, {0, 1, 0}};
    auto anisotropicHighlight = [&](miScalar tauU, miScalar tauV, miScalar rotation) {
        startOver();
        state()->point = {1.0f, 2.0f, -5.0f};
        state()->derivs = derivatives;
        state()->derivCount = 2;
        return highlight(anisotropicBlock(tauU, tauV, rotation), "keloVornAnisotropic", {0.6f, 0.0f, 0.8f});
    };
    const miColor turned = anisotropicHighlight(0.5f, 2.0f, 180.0f);
    const miColor swapped = anisotropicHighlight(2.0f, 0.5f, 0.0f);
    const miColor plain = anisotropicHighlight(0.5f, 2.0f, 0.0f);
    ASSERT_GT(turned.r, 0.0f);
    EXPECT_NEAR(turned.r, swapped.r, 1e-4f * swapped.r);
    EXPECT_GT(std::fabs(plain.r - swapped.r), 1e-2f * swapped.r) << "the frame's orientation matters";
}

// The hair runs along (1, 0, 0), across the view ray (0, -0.6, -0.8), so its
// lobe peaks for the light along the normal; tilted fully, the primary lobe
// follows the view ray itself. The state has no texture coordinates.
TEST_F(SpecularTest, TheHairTubesTiltTurnsOnlyThePrimaryLobe) {
    const auto lobe = LIBRARY_EXPORT(compute_hairtubeshader_specular);
    const miVector L{0, 0, 1};
    const miVector D{0.0f, -0.6f, -0.8f};
    struct Case {
        miScalar tilt;
        miVector primaryTangent;
        miVector derivative;
    };
    const Case cases[] = {
        {0.0f, {1, 0, 0}, {2, 0, 0}},
        {90.0f, D, {2, 0, 0}},
        {45.0f, {0, -0.6f, -0.8f}, {0, -0.6f, -0.8f}}, // along the view ray: no tilt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tilt " + std::to_string(c.tilt));
        state()->texList = nullptr;
        state()->textureCount = 0;
        const miTag shader = surface(hairTubeBlock(c.tilt, 0.5f), "keloVornHairTubeShader");
        connectValue(shader, offsetof(HairTubeShaderParameters, derivativeU), c.derivative);
        LightSample sample;
        sample.color = {1, 1, 1, 1};
        sample.direction = L;
        sample.dotNL = 1.0f;
        tracing().queueLightSample(addLight(), sample);
        const miColor result = shade(shader).specular;
        const miVector T = c.derivative.x != 0.0f ? miVector{1, 0, 0} : c.derivative;
        const miScalar s1 = lobe(4.0f, &L, &D, &c.primaryTangent);
        const miScalar s2 = 0.5f * lobe(4.0f, &L, &D, &T);
        expectRgb(result, scaled(diffuseColour, s1 + s2), "two lobes in the hair's colour");
        startOver();
    }
}

} // namespace
