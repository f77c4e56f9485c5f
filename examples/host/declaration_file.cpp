/*
 * Reads one shader's declaration out of a line-based text file. readShaderDeclaration splits each
 * line into words and passes over everything up to the line that opens the wanted shader. From
 * there each line goes to addParameter, until an `end @SIZE` line supplies the block size. Blank
 * lines and lines starting with # are skipped, and the first unreadable line inside the
 * declaration stops the reading with its number in the error.
 */
#include "declaration_file.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The words of a line up to its `--`, after which the parameter's meaning follows.
std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream text(line);
    std::vector<std::string> words;
    for (std::string word; text >> word && word != "--";) {
        words.push_back(word);
    }
    return words;
}

// Words [first, last) joined by spaces.
std::string joined(const std::vector<std::string>& words, size_t first, size_t last) {
    std::string text;
    for (size_t i = first; i < last; ++i) {
        text += (i == first ? "" : " ") + words[i];
    }
    return text;
}

// "@N" as a byte count; false for anything else.
bool offsetWord(const std::string& word, size_t& offset) {
    if (word.size() < 2 || word[0] != '@') {
        return false;
    }
    char* end = nullptr;
    offset = std::strtoul(word.c_str() + 1, &end, 10);
    // Characters after the number leave end short of the terminator, so `@16x` is refused.
    return *end == '\0';
}

// Adds `[array] TYPE NAME @OFFSET [= DEFAULT]`; TYPE may be several words (a struct).
bool addParameter(const std::vector<std::string>& words, DeclaredShader& declared) {
    size_t at = 0;
    while (at < words.size() && words[at][0] != '@') {
        ++at;
    }
    DeclaredParameter parameter;
    // A type word and a name must come before the offset. In `array scalar weights @16 = 1 2`, at
    // is 3, the name is word 2, the type is words 0 and 1, and the defaults start at word 5.
    if (at < 2 || at == words.size() || !offsetWord(words[at], parameter.offset)) {
        return false;
    }
    parameter.name = words[at - 1];
    parameter.type = joined(words, 0, at - 1);
    if (at + 1 < words.size()) {
        if (words[at + 1] != "=") {
            return false;
        }
        parameter.defaultWords.assign(words.begin() + static_cast<long>(at) + 2, words.end());
    }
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
    // `/opt/libfoo.so.2` becomes `/opt/foo.decl`. A name without `.so` is kept whole, since find
    // then returns npos.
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
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        const std::vector<std::string> words = wordsOf(line);
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        if (!inside) {
            inside = words.size() >= 3 && words[0] == "shader" && words[1] == shader;
            // Also runs for lines outside the wanted declaration, so declared is overwritten even
            // when the shader is never found. On the opening line, the words after the shader's
            // name become its result.
            declared = DeclaredShader{shader, joined(words, 2, words.size()), {}, 0};
            continue;
        }
        const bool end = words[0] == "end";
        if (end ? !(words.size() == 2 && offsetWord(words[1], declared.blockSize))
                : !addParameter(words, declared)) {
            error = path + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        if (end) {
            return true;
        }
    }
    error =
        path + (inside ? ": the declaration of " + shader + " has no end" : " declares no shader " + shader);
    return false;
}
