// Prints what a loaded shader library exports: its shaders with their versions
// and life-cycle exports, its toolkit functions and its data.
#pragma once

#include <iosfwd>
#include <string>

namespace vorn::cli {

// Loads and binds the library, then lists it; the exit code of the command.
int listLibraryExports(const std::string& path, std::ostream& out, std::ostream& err);

} // namespace vorn::cli
