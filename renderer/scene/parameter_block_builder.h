// Builds a shader's parameter block from a scene's JSON values by name, in the
// layout its declaration gives; a parameter the values leave out keeps its
// declared default. Values:
//   integer, scalar: a number; boolean: true/false or a number;
//   color: [r, g, b] or [r, g, b, a] (alpha 1 when left out); vector: [x, y, z];
//   transform: 16 numbers; a tag type: a name the scene resolves;
//   struct: an object of its fields; array: a JSON array of element values.
// Any value may instead be {"connect": "instance"}: the parameter (or array
// element) then takes that shader instance's result.
#pragma once

#include "shader_declarations.h"
#include "vorn/mi_types.h"

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace vorn::scene {

// Gives the tag of a named item for a tag-typed parameter; false with a message
// (without the path) when the name cannot be resolved.
using TagResolver =
    std::function<bool(const std::string& tagKind, const std::string& name, miTag& tag, std::string& error)>;

struct ParameterConnection {
    size_t offset;      // of the parameter or element in the block
    std::string source; // the connected instance's name
    std::string path;   // JSON path of the connection, for messages
};

struct ParameterBlock {
    std::vector<unsigned char> bytes; // fixed part, then the elements of the arrays
    std::vector<ParameterConnection> connections;
};

// False with "PATH: what is wrong" in `error`; `path` is the JSON path of `values`.
bool buildParameterBlock(const host::ShaderDeclaration& declaration, const nlohmann::json& values,
                         const std::string& path, const TagResolver& resolveTag, ParameterBlock& block,
                         std::string& error);

} // namespace vorn::scene
