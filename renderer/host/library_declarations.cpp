// The declarations of the library's shaders and of the stand-ins beside it,
// expanded from their parameter lists into the text the declaration reader
// takes.
#include "shader_declarations.h"
#include "shaders/keloDeclaredShaders.h"
#include "standin_shaders.h"

#include <cstdio>

namespace vorn::host {

namespace {

#define VORN_DECLARATION(shader, result, Parameters, LIST) KELO_DECLARATION_TEXT(shader, result, LIST)
#define VORN_BARE_DECLARATION(shader, result) KELO_EMPTY_DECLARATION_TEXT(shader, result)

constexpr const char* declarationText = KELO_DECLARED_SHADERS(VORN_DECLARATION, VORN_BARE_DECLARATION)
    STANDIN_DECLARED_SHADERS(VORN_DECLARATION, VORN_BARE_DECLARATION);

} // namespace

const ShaderDeclarations& libraryShaderDeclarations() {
    static const ShaderDeclarations declarations = [] {
        ShaderDeclarations parsed;
        std::string error;
        if (!parsed.parse(declarationText, "the library's parameter lists", error)) {
            // The declaration suite reads the same text, so this only shows in a broken build.
            std::fprintf(stderr, "vornhost: %s\n", error.c_str());
        }
        return parsed;
    }();
    return declarations;
}

} // namespace vorn::host
