#include "shader_declarations.h"

#include <sstream>

namespace vorn::host {

namespace {

const std::map<std::string, ParameterType::Kind> plainTypes = {
    {"boolean", ParameterType::Kind::boolean}, {"integer", ParameterType::Kind::integer},
    {"scalar", ParameterType::Kind::scalar},   {"color", ParameterType::Kind::color},
    {"vector", ParameterType::Kind::vector},   {"transform", ParameterType::Kind::transform},
};

const char* const tagTypes[] = {"shader",  "string",       "light", "material",
                                "texture", "lightprofile", "data",  "geometry"};

size_t plainSize(ParameterType::Kind kind) {
    switch (kind) {
    case ParameterType::Kind::color:
        return 16;
    case ParameterType::Kind::vector:
        return 12;
    case ParameterType::Kind::transform:
        return 64;
    default:
        return 4;
    }
}

class LineParser {
  public:
    explicit LineParser(const std::string& line) : words_(line) {}

    // Reads `TYPE NAME` (TYPE may be a structure); false with a message on error.
    bool typedName(ParameterType& type, std::string& name, std::string& error) {
        std::string word;
        if (!(words_ >> word)) {
            error = "expected a type";
            return false;
        }
        if (word == "struct") {
            if (!structure(type, error)) {
                return false;
            }
        } else if (!simpleType(word, type, error)) {
            return false;
        }
        if (!(words_ >> name) || name == "}" || name == ";") {
            error = "expected a parameter name after the type";
            return false;
        }
        return true;
    }

    bool atEnd() {
        std::string rest;
        return !(words_ >> rest);
    }

    std::istringstream& words() { return words_; }

  private:
    static bool simpleType(const std::string& word, ParameterType& type, std::string& error) {
        if (auto plain = plainTypes.find(word); plain != plainTypes.end()) {
            type.kind = plain->second;
            type.size = plainSize(type.kind);
            return true;
        }
        for (const char* tag : tagTypes) {
            if (word == tag) {
                type.kind = ParameterType::Kind::tag;
                type.tagKind = word;
                type.size = 4;
                return true;
            }
        }
        error = "unknown type \"" + word + "\"";
        return false;
    }

  public:
    // `{ TYPE NAME; TYPE NAME }` with the semicolons optional before the brace.
    bool structure(ParameterType& type, std::string& error) {
        std::string brace;
        if (!(words_ >> brace) || brace != "{") {
            error = "expected { after struct";
            return false;
        }
        type.kind = ParameterType::Kind::structure;
        type.size = 0;
        while (true) {
            const auto position = words_.tellg();
            std::string word;
            if (!(words_ >> word)) {
                error = "struct without a closing }";
                return false;
            }
            if (word == ";") {
                continue;
            }
            if (word == "}") {
                if (type.fields.empty()) {
                    error = "empty struct";
                    return false;
                }
                return true;
            }
            words_.seekg(position);
            ParameterType::Field field;
            if (!typedName(field.type, field.name, error)) {
                return false;
            }
            if (!field.name.empty() && field.name.back() == ';') {
                field.name.pop_back();
            }
            field.offset = type.size;
            type.size += field.type.size;
            type.fields.push_back(std::move(field));
        }
    }

  private:
    std::istringstream words_;
};

size_t wordCount(const std::string& line) {
    std::istringstream words(line);
    size_t count = 0;
    for (std::string word; words >> word;) {
        ++count;
    }
    return count;
}

} // namespace

const ParameterDeclaration* ShaderDeclaration::find(const std::string& parameter) const {
    for (const auto& declaration : parameters) {
        if (declaration.name == parameter) {
            return &declaration;
        }
    }
    return nullptr;
}

bool ShaderDeclarations::parse(const std::string& text, const std::string& source, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    ShaderDeclaration* current = nullptr;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = source + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        LineParser parser(line);
        std::string first;
        if (!(parser.words() >> first) || first[0] == '#') {
            continue;
        }
        // Inside a declaration, "shader NAME" is a parameter of the shader tag type.
        if (first == "shader" && (current == nullptr || wordCount(line) == 3)) {
            std::string name, result;
            if (current != nullptr) {
                return fail("shader " + current->name + " has no end");
            }
            if (!(parser.words() >> name >> result)) {
                return fail("expected: shader NAME RESULT-TYPE");
            }
            ParameterType resultType;
            std::string what;
            if (result == "struct" && !parser.structure(resultType, what)) {
                return fail(what);
            }
            if (!parser.atEnd()) {
                return fail("expected: shader NAME RESULT-TYPE");
            }
            if (shaders_.count(name) != 0) {
                return fail("shader " + name + " is declared twice");
            }
            current = &shaders_[name];
            current->name = name;
            current->result = result;
            current->resultSize = resultType.kind == ParameterType::Kind::structure ? resultType.size : 0;
            current->resultFields = resultType.fields;
            continue;
        }
        if (current == nullptr) {
            return fail("parameter outside a shader declaration");
        }
        if (first == "end") {
            current = nullptr;
            continue;
        }
        ParameterDeclaration parameter;
        parameter.isArray = first == "array";
        LineParser rest(parameter.isArray ? line.substr(line.find("array") + 5) : line);
        std::string what;
        if (!rest.typedName(parameter.type, parameter.name, what) || !rest.atEnd()) {
            return fail(what.empty() ? "unexpected text after the parameter name" : what);
        }
        if (current->find(parameter.name) != nullptr) {
            return fail("parameter " + parameter.name + " is declared twice");
        }
        parameter.offset = current->blockSize;
        current->blockSize +=
            parameter.isArray ? arrayStorageOffset + parameter.type.size : parameter.type.size;
        current->parameters.push_back(std::move(parameter));
    }
    if (current != nullptr) {
        return fail("shader " + current->name + " has no end");
    }
    return true;
}

const ShaderDeclaration* ShaderDeclarations::find(const std::string& shader) const {
    auto found = shaders_.find(shader);
    return found == shaders_.end() ? nullptr : &found->second;
}

std::vector<std::string> ShaderDeclarations::names() const {
    std::vector<std::string> result;
    for (const auto& entry : shaders_) {
        result.push_back(entry.first);
    }
    return result;
}

} // namespace vorn::host
