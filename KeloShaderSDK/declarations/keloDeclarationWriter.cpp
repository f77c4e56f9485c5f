// Writes the library's declaration file: every declared shader with its result
// type and each parameter's type, name, offset (as this compiler lays out the
// struct the shader reads), default and meaning, expanded from the lists of
// keloDeclaredShaders.h. The build runs it after linking the library and puts
// the file beside it, where a renderer reads it.
//
//   kelo_declaration_writer OUTPUT-FILE [MORE.decl ...]
//
// A library that carries the library's objects beside shaders of its own (the
// tests' probe shaders) ships the library's declarations followed by the
// files of its own shaders, given after the output.
#include "shaders/keloDeclaredShaders.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

namespace {

template <typename Block, typename Field> size_t offsetWithin(const Block& block, const Field* field) {
    return static_cast<size_t>(reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&block));
}

// Floats as the shortest text that reads back to the same float.
std::string number(float value) {
    char text[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::string numbers(const float* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "" : " ") + number(values[i]);
    }
    return text;
}

// The default as the declaration file states it; tags have none.
std::string valueText(const char* type, miInteger value) {
    if (std::strcmp(type, "boolean") == 0) {
        return value != 0 ? "true" : "false";
    }
    return std::to_string(value);
}
std::string valueText(const char*, miTag) {
    return {};
}
std::string valueText(const char*, miScalar value) {
    return number(value);
}
std::string valueText(const char*, const miColor& value) {
    const float rgba[] = {value.r, value.g, value.b, value.a};
    return numbers(rgba, 4);
}
std::string valueText(const char*, const miVector& value) {
    const float xyz[] = {value.x, value.y, value.z};
    return numbers(xyz, 3);
}

class DeclarationWriter {
  public:
    DeclarationWriter(std::ostream& out, const char* shader, const char* result) : out_(out) {
        out_ << "shader " << shader << ' ' << result << '\n';
    }
    template <typename T>
    void field(const char* type, const char* name, size_t offset, const T& value, const char* meaning) {
        out_ << "    " << type << ' ' << name << " @" << offset;
        if (const std::string text = valueText(type, value); !text.empty()) {
            out_ << " = " << text;
        }
        out_ << " -- " << meaning << '\n';
    }
    void array(const char* type, const char* name, size_t offset, const char* meaning) {
        out_ << "    array " << type << ' ' << name << " @" << offset << " -- " << meaning << '\n';
    }
    void end(size_t blockSize) { out_ << "end @" << blockSize << "\n\n"; }

  private:
    std::ostream& out_;
};

#define KELO_WRITE_FIELD(path, type, name, value, meaning)                                                   \
    writer.field<kelo::declared::type>(KELO_DECLARED_TYPE_##type, #name, offsetWithin(block, &path.name),    \
                                       value, meaning);
#define KELO_WRITE_GROUP(path, Type, member, RUN) RUN(KELO_WRITE_FIELD, path.member)
#define KELO_WRITE_ARRAY(path, type, name, meaning)                                                          \
    writer.array(KELO_DECLARED_TYPE_##type, #name, offsetWithin(block, &path.name), meaning);
#define KELO_WRITE_SHADER(shader, result, Parameters, LIST)                                                  \
    {                                                                                                        \
        const Parameters block{};                                                                            \
        DeclarationWriter writer(out, #shader, result);                                                      \
        LIST(KELO_WRITE_FIELD, KELO_WRITE_GROUP, KELO_WRITE_ARRAY, block)                                    \
        writer.end(sizeof block);                                                                            \
    }
#define KELO_WRITE_BARE(shader, result) DeclarationWriter(out, #shader, result).end(0);

void writeDeclarations(std::ostream& out) {
    out << "# The shaders of libVornShaders: [array] TYPE NAME @OFFSET = DEFAULT -- MEANING per parameter,\n"
           "# in block order; `end @SIZE` closes a block.\n\n";
    KELO_DECLARED_SHADERS(KELO_WRITE_SHADER, KELO_WRITE_BARE)
}

} // namespace

// Appends the declaration file at `path`; false when it cannot be read.
bool append(std::ostream& out, const char* path) {
    std::ifstream in(path);
    out << "# From " << path << "\n" << in.rdbuf() << '\n';
    return static_cast<bool>(in);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelo_declaration_writer OUTPUT-FILE [MORE.decl ...]\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::trunc);
    writeDeclarations(out);
    for (int k = 2; k < argc; ++k) {
        if (!append(out, argv[k])) {
            std::fprintf(stderr, "kelo_declaration_writer: cannot read %s\n", argv[k]);
            return 1;
        }
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "kelo_declaration_writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
