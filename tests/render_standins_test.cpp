// The stand-ins' parameter structs and their declarations lay out the same
// blocks, so scenes set the parameters the shaders read.
#include "shader_declarations.h"
#include "standin_shaders.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Guards against a parameter struct and its shader declaration drifting apart. One table pairs a
// shader and a parameter name with the offset the compiler gives the struct member, and each row
// is looked up by name in the library's declarations and compared. A second table then compares
// whole block sizes. The sizes are checked last because their lookup relies on the shaders already
// having been found by the first loop.
struct Field {
    const char* shader;
    const char* parameter;
    size_t offset;
};

// The tokens serve both as C++ names and, stringised, as lookup keys, so a struct member has to be
// spelled exactly like the declared parameter.
#define STANDIN_FIELD(shader, Block, field)                                                                  \
    { #shader, #field, offsetof(Block, field) }

TEST(StandInDeclarations, MatchTheParameterStructs) {
    const Field fields[] = {
        STANDIN_FIELD(foreignPointLight, ForeignPointLightParameters, color),
        STANDIN_FIELD(foreignPointLight, ForeignPointLightParameters, intensity),
        STANDIN_FIELD(foreignPointLight, ForeignPointLightParameters, shadows),
        STANDIN_FIELD(foreignPointLight, ForeignPointLightParameters, decay),
        STANDIN_FIELD(foreignEnvironment, ForeignEnvironmentParameters, color),
        STANDIN_FIELD(foreignDiffuse, ForeignDiffuseParameters, color),
        STANDIN_FIELD(foreignDiffuse, ForeignDiffuseParameters, ambient),
        STANDIN_FIELD(foreignShadow, ForeignShadowParameters, transmission),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, compositingMode),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, shadowDepthLimit),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, filterMode),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, constantFilterSize),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, refractionBlurDepthLimit),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, reflectionBlurDepthLimit),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, keepShaderCache),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, importanceLow),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, importanceHigh),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, transparencyWeightOff),
        STANDIN_FIELD(vornBaseState, BaseStateParameters, footprintScale),
    };
    const auto& declarations = vorn::host::libraryShaderDeclarations();
    for (const Field& field : fields) {
        const auto* shader = declarations.find(field.shader);
        // Stops the test before a null shader is dereferenced; the streamed name tells which row
        // of the table failed.
        ASSERT_NE(shader, nullptr) << field.shader;
        const auto* parameter = shader->find(field.parameter);
        ASSERT_NE(parameter, nullptr) << field.shader << "." << field.parameter;
        EXPECT_EQ(parameter->offset, field.offset) << field.shader << "." << field.parameter;
    }
    // Sizes catch what offsets miss: a member added at the end of only one side leaves every
    // listed offset equal but changes the block size. Each name here also occurs in the table
    // above, whose assertions end the test if a shader is missing, so the lookup below needs no
    // null check of its own.
    const std::pair<const char*, size_t> sizes[] = {
        {"foreignPointLight", sizeof(ForeignPointLightParameters)},
        {"foreignEnvironment", sizeof(ForeignEnvironmentParameters)},
        {"foreignDiffuse", sizeof(ForeignDiffuseParameters)},
        {"foreignShadow", sizeof(ForeignShadowParameters)},
        {"vornBaseState", sizeof(BaseStateParameters)}};
    for (const auto& [name, size] : sizes) {
        EXPECT_EQ(declarations.find(name)->blockSize, size) << name;
    }
}

} // namespace
