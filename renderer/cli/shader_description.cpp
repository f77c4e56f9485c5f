/*
 * Prints what declaration libraries say of their shaders, either one line per shader or a table of
 * one shader's parameters. describeShaders opens every library before it prints, then hands each
 * to listShaders, or the first one that declares the requested shader to describeParameters.
 * typeName and defaultOf turn a declaration into text, and padded lines the texts up in columns.
 * Listings go to `out`, messages to `err`.
 */
#include "shader_description.h"

#include "shader_library.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

namespace vorn::cli {

namespace {

using host::ParameterDeclaration;
using host::ParameterType;
using host::ShaderDeclaration;
using host::ShaderLibrary;
using Kind = ParameterType::Kind;

// A tag goes by the name of its own kind. A structure is spelled out field by field, recursively,
// so a scalar `a` and a color `b` give "{scalar a, color b}".
std::string typeName(const ParameterType& type) {
    switch (type.kind) {
    case Kind::boolean:
        return "boolean";
    case Kind::integer:
        return "integer";
    case Kind::scalar:
        return "scalar";
    case Kind::color:
        return "color";
    case Kind::vector:
        return "vector";
    case Kind::transform:
        return "transform";
    case Kind::tag:
        return type.tagKind;
    case Kind::structure:
        break;
    }
    std::string fields;
    for (const ParameterType::Field& field : type.fields) {
        fields += (fields.empty() ? "" : ", ") + typeName(field.type) + " " + field.name;
    }
    return "{" + fields + "}";
}

// What a scene that leaves the parameter out gets.
std::string defaultOf(const ParameterDeclaration& parameter) {
    // Arrays are answered first, so an array shows "[]" even when its declaration carries a
    // default text.
    if (parameter.isArray) {
        return "[]";
    }
    if (!parameter.defaultText.empty()) {
        return parameter.defaultText;
    }
    switch (parameter.type.kind) {
    case Kind::boolean:
        return "false";
    case Kind::color:
        return "0 0 0 0";
    case Kind::vector:
        return "0 0 0";
    case Kind::tag:
    case Kind::structure:
        return "none";
    default:
        return "0";
    }
}

// Text that fills the width still gets one space, so neighbouring columns never run together:
// "abc" padded to 5 gains two spaces, padded to 3 it gains one.
std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

void describeParameters(const ShaderDeclaration& shader, const std::string& library, std::ostream& out) {
    out << shader.name << " (" << library << "), result " << shader.result << ", " << shader.parameters.size()
        << (shader.parameters.size() == 1 ? " parameter" : " parameters") << '\n';
    size_t nameWidth = 0;
    size_t typeWidth = 0;
    size_t defaultWidth = 0;
    for (const ParameterDeclaration& parameter : shader.parameters) {
        nameWidth = std::max(nameWidth, parameter.name.size() + 2);
        typeWidth = std::max(typeWidth, typeName(parameter.type).size() + (parameter.isArray ? 8 : 2));
        // Two for the "= " put before the default and two for the gap to the description.
        defaultWidth = std::max(defaultWidth, defaultOf(parameter).size() + 4);
    }
    for (const ParameterDeclaration& parameter : shader.parameters) {
        const std::string type = (parameter.isArray ? "array of " : "") + typeName(parameter.type);
        std::string line = "  " + padded(parameter.name, nameWidth) + padded(type, typeWidth) +
                           padded("= " + defaultOf(parameter), defaultWidth) + parameter.description;
        // Cuts the padding that a parameter without a description would leave at the line's end.
        out << line.substr(0, line.find_last_not_of(' ') + 1) << '\n';
    }
}

void listShaders(const ShaderLibrary& library, std::ostream& out) {
    const std::string name = std::filesystem::path(library.path()).filename().string();
    const std::vector<std::string> shaders = library.declarations().names();
    out << name << " (" << shaders.size() << " shaders):\n";
    for (const std::string& shader : shaders) {
        const ShaderDeclaration& declaration = *library.declarations().find(shader);
        out << "  " << padded(shader, 36) << declaration.parameters.size() << " parameters, result "
            << (declaration.result == "struct" ? "struct" : declaration.result) << '\n';
    }
}

} // namespace

// An empty `shader` asks for the list of every library. Since all are loaded first, one that fails
// ends the run with 2 before anything is listed.
int describeShaders(const std::vector<std::string>& libraries, const std::string& shader, std::ostream& out,
                    std::ostream& err) {
    std::vector<std::unique_ptr<ShaderLibrary>> loaded;
    for (const std::string& path : libraries) {
        std::string error;
        loaded.push_back(ShaderLibrary::open(path, error));
        if (!loaded.back()) {
            err << "vornrender: " << error << '\n';
            return 2;
        }
    }
    for (const auto& library : loaded) {
        if (shader.empty()) {
            listShaders(*library, out);
        } else if (const ShaderDeclaration* declaration = library->declarations().find(shader)) {
            // Should several libraries declare the name, the first in the given order is described
            // and the search ends.
            describeParameters(*declaration, std::filesystem::path(library->path()).filename().string(), out);
            return 0;
        }
    }
    if (!shader.empty()) {
        err << "vornrender: no loaded shader library declares \"" << shader << "\"\n";
        return 2;
    }
    return 0;
}

} // namespace vorn::cli
