#include "declaration_file.h"

#include <fstream>
#include <sstream>

namespace {

// Bytes of a parameter of a plain type; 0 for arrays and structures, which
// this host does not lay out.
size_t plainTypeSize(const std::string& type) {
    if (type == "color") {
        return 16;
    }
    if (type == "vector") {
        return 12;
    }
    if (type == "transform") {
        return 64;
    }
    const char* const fourByteTypes[] = {"boolean",  "integer", "scalar",       "shader", "string",  "light",
                                         "material", "texture", "lightprofile", "data",   "geometry"};
    for (const char* fourByte : fourByteTypes) {
        if (type == fourByte) {
            return 4;
        }
    }
    return 0;
}

// Adds the parameter line `TYPE NAME` to the block; false for a type this host
// cannot lay out.
bool addParameter(const std::string& line, DeclaredShader& declared, std::string& error) {
    std::istringstream words(line);
    DeclaredParameter parameter;
    words >> parameter.type >> parameter.name;
    const size_t size = plainTypeSize(parameter.type);
    if (size == 0 || parameter.name.empty()) {
        error = declared.name + ": this host lays out plain parameters only, not \"" + line + "\"";
        return false;
    }
    parameter.offset = declared.blockSize;
    declared.blockSize += size;
    declared.parameters.push_back(parameter);
    return true;
}

} // namespace

const DeclaredParameter* DeclaredShader::find(const std::string& parameter) const {
    for (const DeclaredParameter& declared : parameters) {
        if (declared.name == parameter) {
            return &declared;
        }
    }
    return nullptr;
}

std::string declarationFileOf(const std::string& libraryPath) {
    const size_t slash = libraryPath.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : libraryPath.substr(0, slash + 1);
    std::string name = libraryPath.substr(directory.size());
    if (name.rfind("lib", 0) == 0) {
        name.erase(0, 3);
    }
    return directory + name.substr(0, name.find(".so")) + ".decl";
}

bool readShaderDeclaration(const std::string& path, const std::string& shader, DeclaredShader& declared,
                           std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the declaration file " + path;
        return false;
    }
    bool inside = false;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string first, name;
        words >> first >> name;
        if (!inside && first == "shader" && name == shader) {
            inside = true;
            declared = DeclaredShader{};
            declared.name = name;
            words >> declared.result;
        } else if (inside && first == "end") {
            return true;
        } else if (inside && !first.empty() && first[0] != '#' && !addParameter(line, declared, error)) {
            return false;
        }
    }
    error =
        path + (inside ? ": the declaration of " + shader + " has no end" : " declares no shader " + shader);
    return false;
}
