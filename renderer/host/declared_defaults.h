// The default value of a declared parameter: the words after `=` on its
// declaration line, turned into the bytes the parameter block holds.
#pragma once

#include "shader_declarations.h"

#include <string>
#include <vector>

namespace vorn::host {

// Writes the default of `type` given by `words` into `bytes` (type.size bytes);
// false with what is wrong in `error`.
bool parseDefault(const ParameterType& type, const std::vector<std::string>& words, unsigned char* bytes,
                  std::string& error);

} // namespace vorn::host
