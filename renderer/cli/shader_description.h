// vornrender --describe [SHADER]: what the declaration files of the loaded
// libraries say. Without a shader, every declared shader with its result and
// library; with one, each parameter with its type, default and meaning.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn::cli {

// Loads the libraries and describes; the exit code (2 for a library that
// cannot be loaded or a shader no library declares).
int describeShaders(const std::vector<std::string>& libraries, const std::string& shader, std::ostream& out,
                    std::ostream& err);

} // namespace vorn::cli
