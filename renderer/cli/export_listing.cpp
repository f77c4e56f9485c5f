/*
 * Reads the export names from the library file, then opens the library as well, because a shader's
 * version is found by calling its version function. A name ending in "_version" is what marks a
 * shader; its life-cycle functions are grouped with it, and the remaining functions are listed as
 * the toolkit. Decorated names are made readable before they are printed in the toolkit and data
 * lists.
 */
#include "export_listing.h"

#include "library_exports.h"
#include "shader_library.h"
#include "vorn/mi_shader_types.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <ostream>
#include <set>

namespace vorn::cli {

using host::ShaderLibrary;

namespace {

const char* const lifeCycleSuffixes[] = {"_version", "_init", "_exit"};

bool endsWith(const std::string& text, const std::string& suffix) {
    // The strict comparison refuses a name that is nothing but the suffix, so the shader name left
    // after cutting it is never empty.
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The readable form of a decorated name; standard-library instantiations give "".
std::string libraryName(const std::string& symbol) {
    if (symbol.rfind("_Z", 0) != 0) {
        return symbol;
    }
    int status = 0;
    // The demangler returns a malloc'ed buffer, so the pointer releases it with std::free instead
    // of delete.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0) {
        return symbol;
    }
    std::string name = demangled.get();
    return name.rfind("std::", 0) == 0 || name.rfind("__gnu", 0) == 0 ? std::string() : name;
}

void listShaders(const ShaderLibrary& library, const std::set<std::string>& functions, std::ostream& out) {
    std::set<std::string> shaders;
    for (const auto& name : functions) {
        if (endsWith(name, "_version")) {
            // 8 is the length of "_version".
            shaders.insert(name.substr(0, name.size() - 8));
        }
    }
    out << "Shaders (" << shaders.size() << "):\n";
    for (const auto& shader : shaders) {
        auto version =
            reinterpret_cast<miShaderVersionFunction*>(library.symbol((shader + "_version").c_str()));
        out << "  " << shader << "  version " << version();
        for (const char* suffix : {"_init", "_exit"}) {
            if (functions.count(shader + suffix) != 0) {
                // Adding 1 to the pointer skips the underscore, so "_init" prints as "init".
                out << "  " << suffix + 1;
            }
        }
        out << '\n';
    }
}

// True for a shader's own function and for its life-cycle functions. "foo_init" counts only if
// "foo_version" is exported too; without it, the name stays in the toolkit list.
bool isShaderExport(const std::set<std::string>& functions, const std::string& name) {
    if (functions.count(name + "_version") != 0) {
        return true;
    }
    return std::any_of(std::begin(lifeCycleSuffixes), std::end(lifeCycleSuffixes), [&](const char* suffix) {
        return endsWith(name, suffix) &&
               functions.count(name.substr(0, name.size() - std::string(suffix).size()) + "_version") != 0;
    });
}

void listNames(const char* title, const std::vector<std::string>& names, std::ostream& out) {
    out << title << " (" << names.size() << "):\n";
    for (const auto& name : names) {
        out << "  " << name << '\n';
    }
}

std::vector<std::string> readableNames(const std::vector<std::string>& symbols) {
    std::vector<std::string> names;
    for (const auto& symbol : symbols) {
        // An empty name marks a standard-library instantiation, which is left out and so not
        // counted in the list's title either.
        if (auto name = libraryName(symbol); !name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

} // namespace

int listLibraryExports(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string error;
    LibraryExports exports;
    if (!readLibraryExports(path, exports, error)) {
        err << "error: " << error << '\n';
        return 2;
    }
    auto library = ShaderLibrary::open(path, error);
    if (!library) {
        err << "error: " << error << '\n';
        return 2;
    }
    // The set holds raw symbols, while the loop below looks up readable names. That works because
    // undecorated names, which the shader test relies on, pass through libraryName unchanged.
    const std::set<std::string> functions(exports.functions.begin(), exports.functions.end());
    out << "Shader library " << path << " (bound to the stand-in renderer)\n";
    listShaders(*library, functions, out);
    std::vector<std::string> toolkit;
    for (const auto& name : readableNames(exports.functions)) {
        if (!isShaderExport(functions, name)) {
            toolkit.push_back(name);
        }
    }
    listNames("Toolkit functions", toolkit, out);
    listNames("Exported data", readableNames(exports.data), out);
    return 0;
}

} // namespace vorn::cli
