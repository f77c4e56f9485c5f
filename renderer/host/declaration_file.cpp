/*
 * Finds the declaration file that belongs to a shader library, parses it and compares it with the
 * library's export table in both directions. readLibraryDeclarations runs these steps in order and
 * stops at the first failure, leaving its message in `error`. A failure can come after parsing has
 * succeeded, so `declarations` is meant for use only when the result is true.
 */
#include "declaration_file.h"

#include "library_exports.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace vorn::host {

namespace {

constexpr const char* versionSuffix = "_version";

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return !in.bad();
}

// The functions of the export table that have a _version export beside them.
std::set<std::string> exportedShaders(const std::set<std::string>& functions) {
    std::set<std::string> shaders;
    const std::string suffix = versionSuffix;
    for (const std::string& name : functions) {
        // The name must be longer than the suffix, so a function called just "_version" does not
        // yield a shader with an empty name.
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            const std::string shader = name.substr(0, name.size() - suffix.size());
            // A version export alone is not enough: toon_version counts only if toon is exported
            // too, and then adds "toon".
            if (functions.count(shader) != 0) {
                shaders.insert(shader);
            }
        }
    }
    return shaders;
}

bool checkAgainstExports(const std::string& libraryPath, const std::string& file,
                         const ShaderDeclarations& declarations, std::string& error) {
    LibraryExports exports;
    if (!readLibraryExports(libraryPath, exports, error)) {
        return false;
    }
    const std::set<std::string> functions(exports.functions.begin(), exports.functions.end());
    for (const std::string& declared : declarations.names()) {
        if (functions.count(declared) == 0) {
            error = "shader library " + libraryPath + " does not export the shader " + declared + " that " +
                    file + " declares";
            return false;
        }
    }
    // The reverse check looks only at functions with a version export, so a library may export
    // other helper functions without declaring them. A declared name, in contrast, needs only its
    // own export to pass the loop above.
    for (const std::string& shader : exportedShaders(functions)) {
        if (declarations.find(shader) == nullptr) {
            error = "shader library " + libraryPath + " exports the shader " + shader + ", which " + file +
                    " does not declare";
            return false;
        }
    }
    return true;
}

} // namespace

std::string declarationFileOf(const std::string& libraryPath) {
    const std::filesystem::path path(libraryPath);
    std::string name = path.filename().string();
    if (name.rfind("lib", 0) == 0) {
        name.erase(0, 3);
    }
    // Cuts at the first ".so", which drops version numbers as well: libtoon.so.1.2 becomes toon
    // and then toon.decl in the same directory. Without ".so" find returns npos and the whole name
    // is kept.
    name = name.substr(0, name.find(".so"));
    return (path.parent_path() / (name + ".decl")).string();
}

bool readLibraryDeclarations(const std::string& libraryPath, ShaderDeclarations& declarations,
                             std::string& error) {
    const std::string file = declarationFileOf(libraryPath);
    std::string text;
    if (!readFile(file, text)) {
        error = "shader library " + libraryPath + " has no readable declaration file " + file;
        return false;
    }
    std::string what;
    if (!declarations.parse(text, file, what)) {
        error = "shader library " + libraryPath + ": " + what;
        return false;
    }
    return checkAgainstExports(libraryPath, file, declarations, error);
}

} // namespace vorn::host
