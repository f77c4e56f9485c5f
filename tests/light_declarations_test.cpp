// The declarations scenes set the light and shadow shaders' parameters by:
// the layout derived from them must be the blocks' the shaders read.
#include "declared_layout.h"
#include "keloLightParameters.h"
#include "keloShadowParameters.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// The expected offsets and sizes come from the structs through offsetof and sizeof, so a field
// that is moved, resized or added in a struct fails here until the declaration follows. The
// strings are the names that scenes use.
TEST(LightDeclarations, TheDeclaredLayoutsAreTheBlocks) {
    using Fields = vorn::test::DeclaredFields;
    using A = AmbientLightParameters;
    using C = CommonLightParameters;
    // The common parameters are a struct nested in the directional block. Offsets taken within it
    // are relative to its own start, so this one is added to each of them. Were `common` at 8 and
    // a field 16 bytes into it, the declaration would have to place that field at 24.
    constexpr size_t run = offsetof(DirectionalLightParameters, common);
    const Fields directional = {
        {"useLightPosition", offsetof(DirectionalLightParameters, useLightPosition)},
        {"lightAngle", offsetof(DirectionalLightParameters, lightAngle)},
        {"useDepthMapShadows", run + offsetof(C, useDepthMapShadows)},
        {"emitDiffuse", run + offsetof(C, emitDiffuse)},
        {"emitSpecular", run + offsetof(C, emitSpecular)},
        {"colour", run + offsetof(C, colour)},
        {"intensity", run + offsetof(C, intensity)},
        {"useRayTraceShadows", run + offsetof(C, useRayTraceShadows)},
        {"shadowColour", run + offsetof(C, shadowColour)},
        {"shadowRays", run + offsetof(C, shadowRays)},
        {"rayDepthLimit", run + offsetof(C, rayDepthLimit)},
    };
    // The ambient light has a flat block of its own without the nested struct, so its offsets are
    // used as they are, even for names it shares with the directional light.
    const Fields ambient = {
        {"ambientShade", offsetof(A, ambientShade)},
        {"lightRadius", offsetof(A, lightRadius)},
        {"colour", offsetof(A, colour)},
        {"intensity", offsetof(A, intensity)},
        {"useRayTraceShadows", offsetof(A, useRayTraceShadows)},
        {"shadowColour", offsetof(A, shadowColour)},
        {"shadowRays", offsetof(A, shadowRays)},
        {"rayDepthLimit", offsetof(A, rayDepthLimit)},
    };
    struct Case {
        const char* shader;
        size_t size;
        const Fields& fields;
    };
    // The default light is checked against the directional light's block and fields, so a change
    // to that struct concerns both declarations.
    const Case cases[] = {
        {"keloVornAmbientLight", sizeof(AmbientLightParameters), ambient},
        {"keloVornDirectionalLight", sizeof(DirectionalLightParameters), directional},
        {"keloVornDefaultLight", sizeof(DirectionalLightParameters), directional},
    };
    for (const Case& c : cases) {
        vorn::test::expectDeclaredLayout(c.shader, c.size, c.fields);
    }
}

TEST(ShadowDeclarations, TheDeclaredLayoutsAreTheBlocks) {
    vorn::test::expectDeclaredLayout("keloVornShadow", sizeof(ShadowParameters),
                                     {{"transparency", offsetof(ShadowParameters, transparency)},
                                      {"angleAttenuation", offsetof(ShadowParameters, angleAttenuation)},
                                      {"translucenceDepth", offsetof(ShadowParameters, translucenceDepth)}});
    // This shader takes no parameters, so its declaration must have size 0 and no fields.
    vorn::test::expectDeclaredLayout("keloVornFastShadow", 0, {});
}

} // namespace
