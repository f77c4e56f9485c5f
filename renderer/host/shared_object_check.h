// A shared library file checked before it is mapped: a truncated or damaged
// file would otherwise fault (SIGBUS) when its pages are first touched.
#pragma once

#include <string>

namespace vorn::host {

// False with the cause in `error` when `path` is no 64-bit ELF file whose
// headers and loaded segments all lie within it.
bool checkSharedObjectFile(const std::string& path, std::string& error);

} // namespace vorn::host
