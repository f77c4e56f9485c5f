// The declarations scenes set the light and shadow shaders' parameters by:
// the layout derived from them must be the blocks' the shaders read.
#include "keloLightParameters.h"
#include "keloShadowParameters.h"
#include "shader_declarations.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace {

TEST(LightDeclarations, TheDeclaredLayoutsAreTheBlocks) {
    using Fields = std::vector<std::pair<const char*, size_t>>;
    using A = AmbientLightParameters;
    using C = CommonLightParameters;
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
    const Case cases[] = {
        {"keloVornAmbientLight", sizeof(AmbientLightParameters), ambient},
        {"keloVornDirectionalLight", sizeof(DirectionalLightParameters), directional},
        {"keloVornDefaultLight", sizeof(DirectionalLightParameters), directional},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        const vorn::host::ShaderDeclaration* declaration =
            vorn::host::libraryShaderDeclarations().find(c.shader);
        ASSERT_NE(declaration, nullptr);
        EXPECT_EQ(declaration->blockSize, c.size);
        EXPECT_EQ(declaration->parameters.size(), c.fields.size());
        for (const auto& [name, offset] : c.fields) {
            const vorn::host::ParameterDeclaration* parameter = declaration->find(name);
            ASSERT_NE(parameter, nullptr) << name;
            EXPECT_EQ(parameter->offset, offset) << name;
        }
    }
}

TEST(ShadowDeclarations, TheDeclaredLayoutsAreTheBlocks) {
    const vorn::host::ShaderDeclarations& declarations = vorn::host::libraryShaderDeclarations();
    const vorn::host::ShaderDeclaration* shadow = declarations.find("keloVornShadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->blockSize, sizeof(ShadowParameters));
    ASSERT_EQ(shadow->parameters.size(), 3u);
    const std::pair<const char*, size_t> fields[] = {
        {"transparency", offsetof(ShadowParameters, transparency)},
        {"angleAttenuation", offsetof(ShadowParameters, angleAttenuation)},
        {"translucenceDepth", offsetof(ShadowParameters, translucenceDepth)},
    };
    for (const auto& [name, offset] : fields) {
        ASSERT_NE(shadow->find(name), nullptr) << name;
        EXPECT_EQ(shadow->find(name)->offset, offset) << name;
    }
    const vorn::host::ShaderDeclaration* fast = declarations.find("keloVornFastShadow");
    ASSERT_NE(fast, nullptr);
    EXPECT_TRUE(fast->parameters.empty());
}

} // namespace
