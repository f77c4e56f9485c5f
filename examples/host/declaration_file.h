// A shader's parameter block as the library's declaration file describes it:
// each parameter's type, name, byte offset and default, and the size of the
// block.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct DeclaredParameter {
    std::string type; // "color", "array scalar", "struct { ... }", ...
    std::string name;
    size_t offset = 0;
    std::vector<std::string> defaultWords; // the words after `=`, none without a default
};

struct DeclaredShader {
    std::string name;
    std::string result;
    std::vector<DeclaredParameter> parameters;
    size_t blockSize = 0;

    const DeclaredParameter* find(const std::string& parameter) const;
};

// The declaration file of a library: libNAME.so[.VERSION] has NAME.decl beside it.
std::string declarationFileOf(const std::string& libraryPath);

// Reads the declaration of `shader` from the file at `path`; false with a
// message in `error` when the file or the shader is missing or malformed.
bool readShaderDeclaration(const std::string& path, const std::string& shader, DeclaredShader& declared,
                           std::string& error);
