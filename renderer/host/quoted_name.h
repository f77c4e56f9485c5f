// Names and texts from scenes and files made safe to print: control characters
// are written out (\n, \t, \x1b), so that no name can move the terminal's
// cursor or clear it, and a quoted name cannot end its quotes early.
#pragma once

#include "host_api.h"

#include <string>

namespace vorn::host {

// "name" with its control characters, quotes and backslashes escaped.
VORN_HOST_API std::string quotedName(const std::string& name);

// The text with its control characters escaped (quotes left as they are).
VORN_HOST_API std::string printable(const std::string& text);

} // namespace vorn::host
