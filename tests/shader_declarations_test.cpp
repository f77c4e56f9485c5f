// Parameter declarations: parsing, and the block layout derived from them.
#include "declared_layout.h"
#include "shader_declarations.h"
#include "shaders/keloDeclaredShaders.h"
#include "standin_shaders.h"

#include <gtest/gtest.h>

namespace {

using vorn::host::ShaderDeclarations;

TEST(ShaderDeclarations, LayoutFollowsTheRendererBlockRules) {
    ShaderDeclarations declarations;
    std::string error;
    ASSERT_TRUE(declarations.parse(R"(
        # a comment
        shader sample color
            integer mode
            color tint
            vector axis
            scalar weight
            transform frame
            shader input
            array shader extras
            array struct { scalar position; color value; integer interpolation } entries
            boolean on
        end)",
                                   "sample.decl", error))
        << error;
    const auto* shader = declarations.find("sample");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->result, "color");
    const std::pair<const char*, size_t> offsets[] = {
        {"mode", 0},    {"tint", 4},     {"axis", 20},     {"weight", 32},       {"frame", 36},
        {"input", 100}, {"extras", 104}, {"entries", 116}, {"on", 116 + 8 + 24},
    };
    for (const auto& [name, offset] : offsets) {
        ASSERT_NE(shader->find(name), nullptr) << name;
        EXPECT_EQ(shader->find(name)->offset, offset) << name;
    }
    const auto& entries = *shader->find("entries");
    EXPECT_TRUE(entries.isArray);
    ASSERT_EQ(entries.type.fields.size(), 3u);
    EXPECT_EQ(entries.type.fields[2].offset, 20u);
    EXPECT_EQ(entries.type.size, 24u);
    EXPECT_EQ(shader->blockSize, 152u);
}

TEST(ShaderDeclarations, MistakesAreReportedWithTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"shader a color\n  integr x\nend", "t.decl:2: unknown type \"integr\""},
        {"shader a color\n  integer x\n", "t.decl:2: shader a has no end"},
        {"shader a color\n  integer x\n  scalar x\nend", "t.decl:3: parameter x is declared twice"},
        {"  integer x\n", "t.decl:1: parameter outside a shader declaration"},
        {"shader a color\n  struct { integer k\nend", "t.decl:2: struct without a closing }"},
        {"shader a color\n  integer\nend", "t.decl:2: expected a parameter name after the type"},
        {"shader a\nend", "t.decl:1: expected: shader NAME RESULT-TYPE"},
        {"shader a color\nend\nshader a color\nend", "t.decl:3: shader a is declared twice"},
        {"shader a color\n  integer x\nshader b color\nend", "t.decl:3: shader a has no end"},
    };
    for (const auto& [text, message] : cases) {
        ShaderDeclarations declarations;
        std::string error;
        EXPECT_FALSE(declarations.parse(text, "t.decl", error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// Every shader the renderer declares, the library's and the stand-ins', lays
// out the block its struct has, and a structure result takes the struct's room.
TEST(ShaderDeclarations, EveryDeclaredBlockIsItsStruct) {
#define CHECK_BLOCK(shader, result, Parameters, LIST)                                                        \
    vorn::test::expectDeclaredLayout(#shader, sizeof(Parameters), VORN_DECLARED_FIELDS(Parameters, LIST));
#define CHECK_BARE(shader, result) vorn::test::expectDeclaredLayout(#shader, 0, {});
    KELO_DECLARED_SHADERS(CHECK_BLOCK, CHECK_BARE)
    STANDIN_DECLARED_SHADERS(CHECK_BLOCK, CHECK_BARE)
#undef CHECK_BLOCK
#undef CHECK_BARE
    const auto* lambert = vorn::host::libraryShaderDeclarations().find("keloVornLambert");
    ASSERT_NE(lambert, nullptr);
    EXPECT_EQ(lambert->resultSize, sizeof(SurfaceShaderReturnType));
}

} // namespace
