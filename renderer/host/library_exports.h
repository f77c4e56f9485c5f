// The exports of a shader library, read from its dynamic symbol table.
#pragma once

#include "host_api.h"

#include <string>
#include <vector>

namespace vorn::host {

struct LibraryExports {
    std::vector<std::string> functions; // defined global functions, sorted
    std::vector<std::string> data;      // defined global data, sorted
    std::vector<std::string> imports;   // what it takes from other libraries, sorted
};

// Reads the ELF file at `path`; false with a message in `error` when it cannot.
VORN_HOST_API bool readLibraryExports(const std::string& path, LibraryExports& exports, std::string& error);

} // namespace vorn::host
