// Writes the library's declaration file: every declared shader with its result
// type and each parameter's type, name and offset (as this compiler lays out
// the struct the shader reads), expanded from the parameter lists of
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
#include <fstream>
#include <ostream>

namespace {

template <typename Block, typename Field> size_t offsetWithin(const Block& block, const Field* field) {
    return static_cast<size_t>(reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&block));
}

class DeclarationWriter {
  public:
    DeclarationWriter(std::ostream& out, const char* shader, const char* result) : out_(out) {
        out_ << "shader " << shader << ' ' << result << '\n';
    }
    void field(const char* type, const char* name, size_t offset) {
        out_ << "    " << type << ' ' << name << " @" << offset << '\n';
    }
    void array(const char* type, const char* name, size_t offset) {
        out_ << "    array " << type << ' ' << name << " @" << offset << '\n';
    }
    void end(size_t blockSize) { out_ << "end @" << blockSize << "\n\n"; }

  private:
    std::ostream& out_;
};

#define KELO_WRITE_FIELD(path, type, name)                                                                   \
    writer.field(KELO_DECLARED_TYPE_##type, #name, offsetWithin(block, &path.name));
#define KELO_WRITE_GROUP(path, Type, member, RUN) RUN(KELO_WRITE_FIELD, path.member)
#define KELO_WRITE_ARRAY(path, type, name)                                                                   \
    writer.array(KELO_DECLARED_TYPE_##type, #name, offsetWithin(block, &path.name));
#define KELO_WRITE_SHADER(shader, result, Parameters, LIST)                                                  \
    {                                                                                                        \
        const Parameters block{};                                                                            \
        DeclarationWriter writer(out, #shader, result);                                                      \
        LIST(KELO_WRITE_FIELD, KELO_WRITE_GROUP, KELO_WRITE_ARRAY, block)                                    \
        writer.end(sizeof block);                                                                            \
    }
#define KELO_WRITE_BARE(shader, result) DeclarationWriter(out, #shader, result).end(0);

void writeDeclarations(std::ostream& out) {
    out << "# The shaders of libVornShaders: [array] TYPE NAME @OFFSET per parameter, in block order.\n\n";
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
