// Parameter blocks built from scene values by name.
#include "parameter_block_builder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using vorn::scene::ParameterBlock;

// Builds parameter blocks from JSON values and reads the raw bytes back, then feeds in malformed
// values and compares the exact error text. Both tests share one declaration, parsed on the first
// call and kept in a static, so the reference handed out stays valid. The builder turns shader
// names into tags through the resolve callback, and typed values are then copied out of the
// finished bytes by offset. The expected offsets follow from the order of the declared parameters,
// so inserting or moving one shifts those after it.
const vorn::host::ShaderDeclaration& sampleDeclaration() {
    static vorn::host::ShaderDeclarations declarations = [] {
        vorn::host::ShaderDeclarations parsed;
        std::string error;
        parsed.parse(R"(
            shader sample color
                integer mode
                color tint
                boolean on
                shader input
                array struct { scalar position; color value } entries
                array integer indices
            end)",
                     "sample.decl", error);
        return parsed;
    }();
    return *declarations.find("sample");
}

// Knows a single name: "noise1" as a shader gives tag 42, and any other lookup fails. The builder
// puts the parameter's path in front of this error text, as in /p/input: no shader named
// "missing".
bool resolve(const std::string& kind, const std::string& name, miTag& tag, std::string& error) {
    if (kind == "shader" && name == "noise1") {
        tag = 42;
        return true;
    }
    error = "no " + kind + " named \"" + name + "\"";
    return false;
}

// Copies the bytes instead of casting a pointer, so neither the alignment nor the type of the byte
// storage matters.
template <typename T> T at(const ParameterBlock& block, size_t offset) {
    T value;
    std::memcpy(&value, &block.bytes[offset], sizeof value);
    return value;
}

TEST(ParameterBlock, ValuesLandAtTheirDeclaredOffsetsAndArraysFollowTheBlock) {
    ParameterBlock block;
    std::string error;
    const json values = json::parse(R"({
        "mode": 3, "tint": [0.5, 0.25, 1], "on": true, "input": "noise1",
        "entries": [{"position": 0.5, "value": [1, 0, 0, 1]}, {"value": {"connect": "ramp2"}}],
        "indices": [7, 8, 9]
    })");
    ASSERT_TRUE(
        buildParameterBlock(sampleDeclaration(), values, "/shaders/s/parameters", resolve, block, error))
        << error;
    EXPECT_EQ(at<miInteger>(block, 0), 3);
    // An integer takes 4 bytes and a colour 16, so tint runs from 4 to 20, followed by "on" at 20
    // and "input" at 24.
    EXPECT_EQ(at<miColor>(block, 4).b, 1.0f);
    EXPECT_EQ(at<miColor>(block, 4).a, 1.0f); // alpha defaults to 1
    EXPECT_EQ(at<miBoolean>(block, 20), miTRUE);
    EXPECT_EQ(at<miTag>(block, 24), 42u);

    // Element k of an array lies at storage + (first + k) x element size.
    auto element = [&](size_t header, size_t size, int k) {
        const auto first = at<miInteger>(block, header);
        return header + 8 + (first + k) * size;
    };
    EXPECT_EQ(at<miInteger>(block, 28 + 4), 2);
    EXPECT_EQ(at<miScalar>(block, element(28, 20, 0)), 0.5f);
    EXPECT_EQ(at<miColor>(block, element(28, 20, 0) + 4).r, 1.0f);
    // Storage for entries is counted from 36 in 20-byte steps, so first has to skip the rest of
    // the block; with first at 0 the elements would run into the indices header at 56.
    EXPECT_GE(element(28, 20, 0), sampleDeclaration().blockSize);
    EXPECT_EQ(at<miInteger>(block, 56 + 4), 3);
    EXPECT_EQ(at<miInteger>(block, element(56, 4, 2)), 9);
    EXPECT_LE(element(56, 4, 2) + 4, block.bytes.size());

    ASSERT_EQ(block.connections.size(), 1u);
    EXPECT_EQ(block.connections[0].source, "ramp2");
    // The connected field follows the 4-byte position inside entry 1, although that entry gives no
    // position.
    EXPECT_EQ(block.connections[0].offset, element(28, 20, 1) + 4);
    EXPECT_EQ(block.connections[0].path, "/shaders/s/parameters/entries/1/value");
}

TEST(ParameterBlock, BadValuesNameTheirPathAndWhatIsWrong) {
    // Messages are compared whole, path included. {"connect": 3} is reported as a malformed
    // connection, not as a bad integer.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"colour": [1, 1, 1]})", "/p/colour: shader sample has no parameter \"colour\""},
        {R"({"mode": 1.5})", "/p/mode: expected an integer"},
        {R"({"tint": [1, 1]})", "/p/tint: expected a colour [r, g, b] or [r, g, b, a]"},
        {R"({"tint": "red"})", "/p/tint: expected a colour [r, g, b] or [r, g, b, a]"},
        {R"({"input": "missing"})", "/p/input: no shader named \"missing\""},
        {R"({"entries": [{"width": 1}]})", "/p/entries/0/width: the struct has no field \"width\""},
        {R"({"indices": 4})", "/p/indices: expected an array"},
        {R"({"mode": {"connect": 3}})", "/p/mode: expected {\"connect\": \"instance name\"}"},
        {R"([1, 2])", "/p: expected an object of parameter values"},
    };
    for (const auto& [text, message] : cases) {
        ParameterBlock block;
        std::string error;
        EXPECT_FALSE(buildParameterBlock(sampleDeclaration(), json::parse(text), "/p", resolve, block, error))
            << text;
        EXPECT_EQ(error, message) << text;
    }
}

} // namespace
