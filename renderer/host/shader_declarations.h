// Declarations of shader parameter blocks: names, types and order, from which
// the renderer lays out each block the way shaders read it (4-byte integers,
// booleans, scalars and tags, 16-byte colours, 12-byte vectors, 64-byte
// matrices; an array is {first index, count, storage slot of one element}).
//
// The text has one shader per block:
//     shader keloFrameBufferInit color
//         integer nonMaterialPass @0 -- the pass type written outside materials
//         color color @4 = 0 0 0 1 -- the colour it returns
//     end @20
// A parameter line is `[array] TYPE NAME [@OFFSET] [= DEFAULT] [-- MEANING]`,
// where TYPE is boolean, integer, scalar, color, vector, transform, a tag type
// (shader, string, light, material, texture, lightprofile, data, geometry) or
// `struct { TYPE NAME; TYPE NAME ... }`. The result type is a plain type or
// such a struct, on the shader line. An offset, and the block size after `end`,
// must be where the layout rule puts them: a library's file states the layout
// its compiler gave, and a file that disagrees is refused. A default is the
// value a scene that leaves the parameter out gets (zero without one): true or
// false (or 0, 1) for a boolean, one number for an integer or scalar, 4 for a
// colour, 3 for a vector, 16 for a transform; tags, structs and arrays take
// none. Lines starting with # are comments.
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
    size_t offset = 0;       // of the value, or of the array's first-index word
    std::string defaultText; // as the file gives it; empty for zero
    std::string description; // one line of meaning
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
    size_t blockSize = 0;                // the fixed part, before appended array elements
    std::vector<unsigned char> defaults; // the fixed part with every default in place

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

} // namespace vorn::host
