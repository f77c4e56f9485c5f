// The declaration file a shader library ships: NAME.decl in the library's
// directory for libNAME.so (or libNAME.so.MAJOR.MINOR). It declares every
// shader the library exports, and only those; a shader export is a function
// with a NAME_version export beside it.
#pragma once

#include "host_api.h"
#include "shader_declarations.h"

#include <string>

namespace vorn::host {

// The path of the declaration file of the library at `libraryPath`.
VORN_HOST_API std::string declarationFileOf(const std::string& libraryPath);

// Reads the library's declaration file and checks it against the library's
// exports. False with a message naming the library and the file or shader
// when the file is missing or unreadable, or a declared shader is not
// exported, or an exported shader is not declared.
bool readLibraryDeclarations(const std::string& libraryPath, ShaderDeclarations& declarations,
                             std::string& error);

} // namespace vorn::host
