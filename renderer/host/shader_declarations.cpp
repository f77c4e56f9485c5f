/*
 * Turns declaration text into a map of shader parameter blocks with computed offsets and default
 * bytes. ShaderDeclarations::parse hands each line to a DeclarationReader, which keeps the open
 * declaration between lines and appends parameters to it. A LineParser reads the type and name,
 * then ParameterAnnotations continues on the same word stream with offset, default and meaning.
 * Errors travel up through one string that must be empty at the start, because several steps judge
 * success by whether it still is. The first error stops the parse.
 */
#include "shader_declarations.h"

#include "declared_defaults.h"

#include <cstdlib>
#include <sstream>

namespace vorn::host {

namespace {

const std::map<std::string, ParameterType::Kind> plainTypes = {
    {"boolean", ParameterType::Kind::boolean}, {"integer", ParameterType::Kind::integer},
    {"scalar", ParameterType::Kind::scalar},   {"color", ParameterType::Kind::color},
    {"vector", ParameterType::Kind::vector},   {"transform", ParameterType::Kind::transform},
};

// Each of these words gives a 4-byte tag; the word itself is kept in tagKind to tell them apart.
const char* const tagTypes[] = {"shader",  "string",       "light", "material",
                                "texture", "lightprofile", "data",  "geometry"};

// The default case covers boolean, integer and scalar; tags and structures get their sizes in
// LineParser.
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

// Reads one line as words separated by white space, each call going on where the last one stopped.
// Braces must therefore stand apart from their neighbours: "{integer" would be read as one word.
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
        // A brace or semicolon here means that a type was given without a name.
        if (!(words_ >> name) || name == "}" || name == ";") {
            error = "expected a parameter name after the type";
            return false;
        }
        return true;
    }

    // Takes a word from the stream if there is one, so it is only fit as the last check on a line.
    bool atEnd() {
        std::string rest;
        return !(words_ >> rest);
    }

    // Gives out the stream itself, so that a caller can read on right after the words already
    // parsed.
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
            // Remembered so that a word which is neither a semicolon nor the closing brace can be
            // put back and read again as the field's type.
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
            // Calls back into structure() when the field is itself a struct, so structures may
            // nest.
            if (!typedName(field.type, field.name, error)) {
                return false;
            }
            // A semicolon written against the name, as in "integer a;", arrives as part of the
            // word; one standing alone is skipped at the top of the loop.
            if (!field.name.empty() && field.name.back() == ';') {
                field.name.pop_back();
            }
            // Fields follow each other without padding: in { color c; integer i } they lie at 0
            // and 16, and the size is 20.
            field.offset = type.size;
            type.size += field.type.size;
            type.fields.push_back(std::move(field));
        }
    }

  private:
    std::istringstream words_;
};

// Inside a declaration, "shader NAME" begins a parameter of the shader tag
// type; "shader NAME RESULT" begins the next declaration (the previous one has
// no end).
bool beginsDeclaration(const std::string& line) {
    std::istringstream words(line);
    std::string first, name, third;
    // An offset, default or meaning in third place marks a parameter: "shader map @8" is one, and
    // so is "shader map" alone, while "shader next color" starts a declaration.
    return (words >> first >> name >> third) && third[0] != '@' && third != "=" && third != "--";
}

// Carriage returns are cut too, so text with Windows line ends gives the same meanings.
std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// "@N" as N; false when the word is not one.
bool offsetWord(const std::string& word, size_t& offset) {
    // The digit is checked first because strtoul would also accept a sign or leading blanks.
    if (word.size() < 2 || word[0] != '@' || word[1] < '0' || word[1] > '9') {
        return false;
    }
    char* end = nullptr;
    offset = std::strtoul(word.c_str() + 1, &end, 10);
    // Digits must reach the end of the word: "@20" gives 20, while "@20x" is refused.
    return *end == '\0';
}

// What follows a parameter's name: its stated offset, default and meaning.
class ParameterAnnotations {
  public:
    // The stream must have been built from the very text in `line`, since a stream position is
    // used as an index into it. Both are held by reference and must outlive this object.
    ParameterAnnotations(std::istringstream& words, const std::string& line) : words_(words), line_(line) {}

    // The three parts are optional but come in a fixed order. `word` holds the next unread word
    // from step to step, and a line that ends after any complete part is accepted.
    bool read(ParameterDeclaration& parameter, unsigned char* defaultBytes, std::string& error) {
        std::string word;
        if (!(words_ >> word)) {
            return true;
        }
        // Two cases leave here: a bad offset, which has set `error`, and a line that ends after a
        // good offset, which has not. The emptiness of `error` tells them apart.
        if (word[0] == '@' && (!offset(word, parameter, error) || !(words_ >> word))) {
            return error.empty();
        }
        // The same split applies: either the default was refused, or it ran to the end of the line
        // and left `word` empty.
        if (word == "=" && (!defaultValue(parameter, defaultBytes, word, error) || word.empty())) {
            return error.empty();
        }
        if (word != "--") {
            error = "unexpected \"" + word + "\" after the parameter name";
            return false;
        }
        // After a "--" that ends the line the stream is at its end: no meaning.
        const std::streamoff rest = words_.tellg();
        parameter.description = rest < 0 ? std::string() : trimmed(line_.substr(static_cast<size_t>(rest)));
        return true;
    }

  private:
    // The stated offset is only compared with the computed one and never moves the parameter.
    bool offset(const std::string& word, const ParameterDeclaration& parameter, std::string& error) {
        size_t stated = 0;
        if (!offsetWord(word, stated)) {
            error = "expected an offset @N, not \"" + word + "\"";
        } else if (stated != parameter.offset) {
            error = "parameter " + parameter.name + " is stated at offset " + std::to_string(stated) +
                    ", the layout rule places it at " + std::to_string(parameter.offset);
        }
        return error.empty();
    }

    // Reads the default's words up to "--" (left in `word`) or the end (`word` empty).
    bool defaultValue(ParameterDeclaration& parameter, unsigned char* bytes, std::string& word,
                      std::string& error) {
        std::vector<std::string> values;
        word.clear();
        for (std::string next; words_ >> next;) {
            if (next == "--") {
                word = next;
                break;
            }
            values.push_back(next);
        }
        if (parameter.isArray) {
            error = "an array parameter takes no default";
            return false;
        }
        if (!parseDefault(parameter.type, values, bytes, error)) {
            return false;
        }
        for (const std::string& value : values) {
            // Words are joined by single blanks, whatever spacing the line had.
            parameter.defaultText += (parameter.defaultText.empty() ? "" : " ") + value;
        }
        return true;
    }

    std::istringstream& words_;
    const std::string& line_;
};

// "end" or "end @SIZE" with the size the layout rule gives.
bool checkEnd(LineParser& parser, const ShaderDeclaration& shader, std::string& error) {
    std::string word;
    size_t stated = 0;
    if (!(parser.words() >> word)) {
        return true;
    }
    if (!offsetWord(word, stated) || !parser.atEnd()) {
        error = "expected: end [@BLOCK-SIZE]";
    } else if (stated != shader.blockSize) {
        error = "the block of shader " + shader.name + " is stated as " + std::to_string(stated) +
                " bytes, the layout rule gives " + std::to_string(shader.blockSize);
    }
    return error.empty();
}

// Reads a declaration text line by line into the shaders' map.
class DeclarationReader {
  public:
    explicit DeclarationReader(std::map<std::string, ShaderDeclaration>& shaders) : shaders_(shaders) {}

    // False with what is wrong with the line in `error`.
    bool line(const std::string& line, std::string& error) {
        LineParser parser(line);
        std::string first;
        if (!(parser.words() >> first) || first[0] == '#') {
            return true;
        }
        // Outside a declaration "shader" can only begin one; inside, it may also be a parameter's
        // tag type, so the whole line decides.
        if (first == "shader" && (current_ == nullptr || beginsDeclaration(line))) {
            return shader(parser, error);
        }
        if (current_ == nullptr) {
            error = "parameter outside a shader declaration";
            return false;
        }
        if (first == "end") {
            const bool ended = checkEnd(parser, *current_, error);
            // Cleared after checkEnd has used the declaration, and also when the stated size is
            // wrong.
            current_ = nullptr;
            return ended;
        }
        return parameter(line, first == "array", error);
    }

    // False with a message when a declaration is still open.
    bool finish(std::string& error) const {
        if (current_ != nullptr) {
            error = "shader " + current_->name + " has no end";
        }
        return current_ == nullptr;
    }

  private:
    bool shader(LineParser& parser, std::string& error) {
        std::string name, result;
        if (!finish(error)) {
            return false;
        }
        ParameterType resultType;
        if (!(parser.words() >> name >> result) ||
            (result == "struct" && !parser.structure(resultType, error)) || !parser.atEnd()) {
            // A message from structure() says more than the general one, so it is kept.
            error = error.empty() ? "expected: shader NAME RESULT-TYPE" : error;
            return false;
        }
        // The map lasts across parse calls, so a name already taken from an earlier text is
        // refused as well.
        if (shaders_.count(name) != 0) {
            error = "shader " + name + " is declared twice";
            return false;
        }
        current_ = &shaders_[name];
        current_->name = name;
        current_->result = result;
        // resultType is filled in only for a struct; for other results the size stays 0 and the
        // field list empty.
        current_->resultSize = resultType.kind == ParameterType::Kind::structure ? resultType.size : 0;
        current_->resultFields = resultType.fields;
        return true;
    }

    bool parameter(const std::string& line, bool isArray, std::string& error) {
        ParameterDeclaration parameter;
        parameter.isArray = isArray;
        // Drops the word "array" so that the type comes first, as typedName expects.
        const std::string rest = isArray ? line.substr(line.find("array") + 5) : line;
        LineParser parser(rest);
        if (!parser.typedName(parameter.type, parameter.name, error)) {
            return false;
        }
        if (current_->find(parameter.name) != nullptr) {
            error = "parameter " + parameter.name + " is declared twice";
            return false;
        }
        // The parameter starts where the block ended so far. An array adds its 8-byte header and
        // one element: an array of colours at offset 20 takes 24 bytes, so the next parameter
        // starts at 44.
        parameter.offset = current_->blockSize;
        current_->blockSize += isArray ? arrayStorageOffset + parameter.type.size : parameter.type.size;
        // Grown before the annotations are read, because a default is written straight into these
        // bytes. New bytes are zero, which is the value without a default.
        current_->defaults.resize(current_->blockSize, 0);
        ParameterAnnotations annotations(parser.words(), rest);
        if (!annotations.read(parameter, &current_->defaults[parameter.offset], error)) {
            return false;
        }
        // Added last, once the whole line has proved good.
        current_->parameters.push_back(std::move(parameter));
        return true;
    }

    std::map<std::string, ShaderDeclaration>& shaders_;
    ShaderDeclaration* current_ = nullptr;
};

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
    DeclarationReader reader(shaders_);
    int number = 0;
    std::string what;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!reader.line(line, what)) {
            error = source + ":" + std::to_string(number) + ": " + what;
            return false;
        }
    }
    // A missing "end" shows only after the last line, so the message carries that line's number.
    if (!reader.finish(what)) {
        error = source + ":" + std::to_string(number) + ": " + what;
        return false;
    }
    return true;
}

// Null for an unknown name.
const ShaderDeclaration* ShaderDeclarations::find(const std::string& shader) const {
    auto found = shaders_.find(shader);
    return found == shaders_.end() ? nullptr : &found->second;
}

// The names come out in the map's sorted order, not in the order of the text.
std::vector<std::string> ShaderDeclarations::names() const {
    std::vector<std::string> result;
    for (const auto& entry : shaders_) {
        result.push_back(entry.first);
    }
    return result;
}

} // namespace vorn::host
