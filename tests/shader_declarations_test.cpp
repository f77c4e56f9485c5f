// Parameter declarations: parsing, and the block layout derived from them.
#include "declared_layout.h"
#include "shader_declarations.h"
#include "shaders/keloDeclaredShaders.h"
#include "shipped_declarations.h"
#include "standin_shaders.h"

#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using vorn::host::ShaderDeclarations;

TEST(ShaderDeclarations, LayoutFollowsTheRendererBlockRules) {
    // The expected offsets follow from sizes of 4 bytes for integer, scalar, boolean and shader,
    // 12 for vector, 16 for color and 64 for transform, packed without gaps: tint starts at 4,
    // axis at 4 + 16 = 20 and input at 36 + 64 = 100.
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
    // An array takes 8 bytes plus room for one element. extras therefore covers 8 + 4 bytes from
    // 104 and entries starts at 116; entries covers 8 + 24, which puts on at 148.
    const std::pair<const char*, size_t> offsets[] = {
        {"mode", 0},    {"tint", 4},     {"axis", 20},     {"weight", 32},       {"frame", 36},
        {"input", 100}, {"extras", 104}, {"entries", 116}, {"on", 116 + 8 + 24},
    };
    for (const auto& [name, offset] : offsets) {
        ASSERT_NE(shader->find(name), nullptr) << name;
        EXPECT_EQ(shader->find(name)->offset, offset) << name;
    }
    // Field offsets inside the struct count from the start of an element, not of the block:
    // position is at 0, value at 4 and interpolation at 4 + 16 = 20, which makes 24 bytes in all.
    const auto& entries = *shader->find("entries");
    EXPECT_TRUE(entries.isArray);
    ASSERT_EQ(entries.type.fields.size(), 3u);
    EXPECT_EQ(entries.type.fields[2].offset, 20u);
    EXPECT_EQ(entries.type.size, 24u);
    // The last parameter, on, starts at 148 and takes 4 bytes.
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
        {"shader a color\n  integer x @0\n  color c @8\nend",
         "t.decl:3: parameter c is stated at offset 8, the layout rule places it at 4"},
        {"shader a color\n  integer x @0\nend @8",
         "t.decl:3: the block of shader a is stated as 8 bytes, the layout rule gives 4"},
        {"shader a color\n  integer x @zero\nend", "t.decl:2: expected an offset @N, not \"@zero\""},
        {"shader a color\n  integer x extra\nend", "t.decl:2: unexpected \"extra\" after the parameter name"},
        {"shader a color\n  integer x = 1.5\nend", "t.decl:2: the default must be one integer"},
        {"shader a color\n  integer x = 4294967296\nend", "t.decl:2: the default must be one integer"},
        {"shader a color\n  color c = 1 1 1\nend", "t.decl:2: the default must be 4 numbers (r g b a)"},
        {"shader a color\n  scalar s = inf\nend", "t.decl:2: the default must be one number"},
        {"shader a color\n  boolean b = yes\nend", "t.decl:2: the default must be true or false"},
        {"shader a color\n  shader s = 1\nend", "t.decl:2: a parameter of this type takes no default"},
        {"shader a color\n  array integer k = 1\nend", "t.decl:2: an array parameter takes no default"},
    };
    for (const auto& [text, message] : cases) {
        // New declarations and a new error string for each case, as nearly all the texts declare a
        // shader named a and duplicates are themselves a mistake.
        ShaderDeclarations declarations;
        std::string error;
        EXPECT_FALSE(declarations.parse(text, "t.decl", error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// Stated offsets, defaults and meanings: the defaults make the block a scene
// starts from, and a tag parameter named "shader" is not the next declaration.
TEST(ShaderDeclarations, DefaultsAndMeaningsMakeTheStartingBlock) {
    // Every stated offset here agrees with the layout rule, up to the end at 40 + 4 = 44;
    // otherwise the parse would fail. Inside a declaration "shader input @24" is a parameter,
    // whereas the mistakes test shows that "shader b color", a name followed by a result type,
    // opens a new declaration.
    ShaderDeclarations declarations;
    std::string error;
    ASSERT_TRUE(declarations.parse(R"(
        shader sample color
            integer mode @0 = -3 -- the mode -- with dashes
            color tint @4 = 0.5 0.25 1 1
            boolean on @20 = true
            shader input @24 -- a connected shader
            vector axis @28 = 0 1 0
            scalar weight @40 --
        end @44)",
                                   "sample.decl", error))
        << error;
    const auto* shader = declarations.find("sample");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->defaults.size(), 44u);
    // The second argument only supplies the type; its value is overwritten. Copying the bytes
    // avoids reading a typed value through a pointer into a plain byte buffer. The size check
    // above must come first, since the offsets are used without a bounds check.
    const auto at = [&](size_t offset, auto value) {
        std::memcpy(&value, &shader->defaults[offset], sizeof value);
        return value;
    };
    EXPECT_EQ(at(0, miInteger{}), -3);
    // Offset 8 is the second component of tint, 4 + 4, and offset 32 further down is the second
    // component of axis, 28 + 4. Testing an inner component shows that the numbers of a default
    // are stored in order.
    EXPECT_EQ(at(8, miScalar{}), 0.25f);
    EXPECT_EQ(at(20, miBoolean{}), miTRUE);
    // A parameter without a default reads as zero in the starting block: input here and weight at
    // offset 40.
    EXPECT_EQ(at(24, miTag{}), 0u);
    EXPECT_EQ(at(32, miScalar{}), 1.0f);
    EXPECT_EQ(at(40, miScalar{}), 0.0f);
    // The first double dash ends the default and starts the meaning; later ones belong to the
    // text. The single dash of -3 stays with the number, and a double dash with nothing after it,
    // as on weight, is accepted.
    EXPECT_EQ(shader->find("mode")->description, "the mode -- with dashes");
    EXPECT_EQ(shader->find("mode")->defaultText, "-3");
    // The default's text is kept next to the bytes made from it, and stays empty where none was
    // stated.
    EXPECT_EQ(shader->find("tint")->defaultText, "0.5 0.25 1 1");
    EXPECT_EQ(shader->find("tint")->description, "");
    EXPECT_EQ(shader->find("input")->description, "a connected shader");
    EXPECT_EQ(shader->find("weight")->defaultText, "");
}

// The file the build ships beside the library lays out every block as the
// library's struct is laid out, and a structure result takes the struct's room.
TEST(ShaderDeclarations, TheShippedFileLaysOutEveryLibraryBlockAsItsStruct) {
// KELO_DECLARED_SHADERS calls one of these two macros for each shader in its list, so a shader
// added there is checked without a change here. The size and the fields come from the compiled
// struct, which makes the struct the measure for the file. The result argument is needed to fit
// the list's form but is not used in the check.
#define CHECK_BLOCK(shader, result, Parameters, LIST)                                                        \
    vorn::test::expectDeclaredLayout(#shader, sizeof(Parameters), VORN_DECLARED_FIELDS(Parameters, LIST));
// For shaders without parameters: the declared block must have size 0 and no fields.
#define CHECK_BARE(shader, result) vorn::test::expectDeclaredLayout(#shader, 0, {});
    KELO_DECLARED_SHADERS(CHECK_BLOCK, CHECK_BARE)
#undef CHECK_BLOCK
#undef CHECK_BARE
    const auto* lambert = vorn::test::shippedDeclarations().find("keloVornLambert");
    // The loop of macros covers parameter blocks only, so the room for a structure result is
    // checked separately on this one shader.
    ASSERT_NE(lambert, nullptr);
    EXPECT_EQ(lambert->resultSize, sizeof(SurfaceShaderReturnType));
}

// The stand-ins' own declaration file, written by hand, against their structs.
TEST(ShaderDeclarations, TheStandInsFileLaysOutEveryStandInBlockAsItsStruct) {
// Name and offset come from the same token, so a renamed member cannot keep its old name here: the
// code would no longer compile, or the new name would be compared with the file.
#define FIELD(Block, name)                                                                                   \
    vorn::test::DeclaredField {                                                                              \
#name, offsetof(Block, name), false                                                                  \
    }
// These three members sit in the nested head struct, but the file declares them under their bare
// names. FIELD would turn "head.steps" into the name, so the names are written out. The macro
// expands to three entries and stands first in each volume shape's list.
#define HEAD(Block)                                                                                          \
    vorn::test::DeclaredField{"integrationMode", offsetof(Block, head.integrationMode), false},              \
        vorn::test::DeclaredField{"steps", offsetof(Block, head.steps), false}, vorn::test::DeclaredField {  \
        "jitter", offsetof(Block, head.jitter), false                                                        \
    }
// The three paint shaders share one parameter struct, so only the shader name varies.
#define PAINT(shader)                                                                                        \
    {                                                                                                        \
        shader, sizeof(StandinPaintParameters), {                                                            \
            FIELD(StandinPaintParameters, base), FIELD(StandinPaintParameters, specular),                    \
                FIELD(StandinPaintParameters, shininess), FIELD(StandinPaintParameters, ambient),            \
                FIELD(StandinPaintParameters, extra), FIELD(StandinPaintParameters, output)                  \
        }                                                                                                    \
    }
    const struct {
        const char* shader;
        size_t size;
        vorn::test::DeclaredFields fields;
    } blocks[] = {
        {"foreignPointLight",
         sizeof(ForeignPointLightParameters),
         {FIELD(ForeignPointLightParameters, color), FIELD(ForeignPointLightParameters, intensity),
          FIELD(ForeignPointLightParameters, shadows), FIELD(ForeignPointLightParameters, decay)}},
        {"foreignEnvironment",
         sizeof(ForeignEnvironmentParameters),
         {FIELD(ForeignEnvironmentParameters, color)}},
        {"foreignVector", sizeof(ForeignVectorParameters), {FIELD(ForeignVectorParameters, value)}},
        {"foreignDiffuse",
         sizeof(ForeignDiffuseParameters),
         {FIELD(ForeignDiffuseParameters, color), FIELD(ForeignDiffuseParameters, ambient)}},
        {"foreignShadow", sizeof(ForeignShadowParameters), {FIELD(ForeignShadowParameters, transmission)}},
        {"foreignVolumeBox",
         sizeof(ForeignVolumeBoxParameters),
         {HEAD(ForeignVolumeBoxParameters), FIELD(ForeignVolumeBoxParameters, corner),
          FIELD(ForeignVolumeBoxParameters, opposite)}},
        {"foreignVolumeSphere",
         sizeof(ForeignVolumeSphereParameters),
         {HEAD(ForeignVolumeSphereParameters), FIELD(ForeignVolumeSphereParameters, radius)}},
        {"foreignVolumeSlab",
         sizeof(ForeignVolumeSlabParameters),
         {HEAD(ForeignVolumeSlabParameters), FIELD(ForeignVolumeSlabParameters, zMin),
          FIELD(ForeignVolumeSlabParameters, zMax)}},
        {"foreignVolumeCone",
         sizeof(ForeignVolumeConeParameters),
         {HEAD(ForeignVolumeConeParameters), FIELD(ForeignVolumeConeParameters, angle),
          FIELD(ForeignVolumeConeParameters, size)}},
        {"foreignFog",
         sizeof(ForeignFogParameters),
         {FIELD(ForeignFogParameters, color), FIELD(ForeignFogParameters, glow),
          FIELD(ForeignFogParameters, density), FIELD(ForeignFogParameters, falloff),
          FIELD(ForeignFogParameters, ambient), FIELD(ForeignFogParameters, lit)}},
        {"foreignFogLayers",
         sizeof(ForeignFogLayersParameters),
         {FIELD(ForeignFogLayersParameters, color), FIELD(ForeignFogLayersParameters, density),
          FIELD(ForeignFogLayersParameters, layerColor),
          FIELD(ForeignFogLayersParameters, layerTransparency)}},
        {"lightFog", sizeof(LightFogParameters), {FIELD(LightFogParameters, density)}},
        {"vornBaseState",
         sizeof(BaseStateParameters),
         {FIELD(BaseStateParameters, compositingMode), FIELD(BaseStateParameters, shadowDepthLimit),
          FIELD(BaseStateParameters, filterMode), FIELD(BaseStateParameters, constantFilterSize),
          FIELD(BaseStateParameters, refractionBlurDepthLimit),
          FIELD(BaseStateParameters, reflectionBlurDepthLimit), FIELD(BaseStateParameters, keepShaderCache),
          FIELD(BaseStateParameters, importanceLow), FIELD(BaseStateParameters, importanceHigh),
          FIELD(BaseStateParameters, transparencyWeightOff), FIELD(BaseStateParameters, footprintScale)}},
        PAINT("standinCarPaint"),
        PAINT("standinMetallicPaint"),
        PAINT("standinFastSubsurface"),
        {"standinMiaMaterial",
         sizeof(StandinMiaMaterialParameters),
         {FIELD(StandinMiaMaterialParameters, diffuse), FIELD(StandinMiaMaterialParameters, specular),
          FIELD(StandinMiaMaterialParameters, shininess), FIELD(StandinMiaMaterialParameters, indirect),
          FIELD(StandinMiaMaterialParameters, incandescence),
          FIELD(StandinMiaMaterialParameters, reflectivity)}},
    };
#undef FIELD
#undef HEAD
#undef PAINT
    for (const auto& block : blocks) {
        vorn::test::expectDeclaredLayout(block.shader, block.size, block.fields);
    }
}

} // namespace
