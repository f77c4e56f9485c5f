// Declarations of shader parameter blocks: names, types and order, from which
// the renderer lays out each block the way shaders read it (4-byte integers,
// booleans, scalars and tags, 16-byte colours, 12-byte vectors, 64-byte
// matrices; an array is {first index, count, storage slot of one element}).
//
// The text has one shader per block:
//     shader keloFrameBufferInit color
//         integer nonMaterialPass
//         color color
//     end
// A parameter line is `[array] TYPE NAME`, where TYPE is boolean, integer,
// scalar, color, vector, transform, a tag type (shader, string, light,
// material, texture, lightprofile, data, geometry) or
// `struct { TYPE NAME; TYPE NAME ... }`. The result type is a plain type or
// such a struct, on the shader line. Lines starting with # are comments.
#pragma once

#include "host_api.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn::host {

struct ParameterType {
    enum class Kind { boolean, integer, scalar, color, vector, transform, tag, structure };
    struct Field;

    Kind kind = Kind::integer;
    std::string tagKind;       // for tags: shader, string, light, ...
    std::vector<Field> fields; // for structures
    size_t size = 4;
};

struct ParameterType::Field {
    std::string name;
    ParameterType type;
    size_t offset = 0; // within the structure
};

struct ParameterDeclaration {
    std::string name;
    ParameterType type;
    bool isArray = false;
    size_t offset = 0; // of the value, or of the array's first-index word
};

// Offsets of an array parameter's header within the block.
constexpr size_t arrayCountOffset = 4;
constexpr size_t arrayStorageOffset = 8;

struct VORN_HOST_API ShaderDeclaration {
    std::string name;
    std::string result;                             // the result type, as declared ("struct" for a structure)
    size_t resultSize = 0;                          // bytes of a structure result
    std::vector<ParameterType::Field> resultFields; // of a structure result
    std::vector<ParameterDeclaration> parameters;
    size_t blockSize = 0; // the fixed part, before appended array elements

    const ParameterDeclaration* find(const std::string& parameter) const;
};

class VORN_HOST_API ShaderDeclarations {
  public:
    // Adds the declarations of `text`; false with "source:line: what" in `error`.
    bool parse(const std::string& text, const std::string& source, std::string& error);
    const ShaderDeclaration* find(const std::string& shader) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, ShaderDeclaration> shaders_;
};

// The declarations of every shader of the library (built into the renderer).
VORN_HOST_API const ShaderDeclarations& libraryShaderDeclarations();

} // namespace vorn::host
