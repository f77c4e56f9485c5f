/*
 * Loads the whole ELF file into memory, finds the dynamic symbol table with its string table, and
 * sorts the global and weak names into functions, data and imports. File offsets are checked
 * against the loaded size before they are followed, so a short or foreign file ends in an error
 * message or a shorter list. The lists are appended to, not cleared first.
 */
#include "library_exports.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <utility>

namespace vorn::host {

namespace {

// Copies with memcpy because a file offset need not be aligned for T. Subtracting from the size
// keeps a huge offset from wrapping: with 100 bytes, a 64-byte header at offset 60 finds only 40
// left and is refused.
template <typename T> bool readAt(const std::vector<char>& file, size_t offset, T& out) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) {
        return false;
    }
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// The first dynamic symbol section wins; its sh_link is the section index of the string table that
// holds its names.
bool findDynamicSymbols(const std::vector<char>& file, Elf64_Shdr& symbols, Elf64_Shdr& strings) {
    Elf64_Ehdr header{};
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        return false;
    }
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!readAt(file, header.e_shoff + size_t{i} * header.e_shentsize, section)) {
            return false;
        }
        if (section.sh_type == SHT_DYNSYM) {
            symbols = section;
            return readAt(file, header.e_shoff + size_t{section.sh_link} * header.e_shentsize, strings);
        }
    }
    return false;
}

// An offset outside the string table gives an empty name; strnlen stops at the table's end when no
// terminator comes first.
std::string symbolName(const std::vector<char>& file, const Elf64_Shdr& strings, Elf64_Word offset) {
    if (offset >= strings.sh_size || strings.sh_offset + strings.sh_size > file.size()) {
        return {};
    }
    const char* begin = file.data() + strings.sh_offset + offset;
    return std::string(begin, strnlen(begin, strings.sh_size - offset));
}

} // namespace

bool readLibraryExports(const std::string& path, LibraryExports& exports, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Shdr symbols{}, strings{};
    // A file that cannot be opened sets the fail bit but not the end bit.
    if (!in.good() && !in.eof()) {
        error = "cannot read " + path;
        return false;
    }
    if (!findDynamicSymbols(file, symbols, strings) || symbols.sh_entsize != sizeof(Elf64_Sym)) {
        error = path + " is not a 64-bit shared library with a dynamic symbol table";
        return false;
    }
    // Entry 0 of an ELF symbol table is a null symbol with local binding, so the binding test
    // drops it.
    for (size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size; offset += sizeof(Elf64_Sym)) {
        Elf64_Sym symbol{};
        if (!readAt(file, symbols.sh_offset + offset, symbol)) {
            break;
        }
        const auto binding = ELF64_ST_BIND(symbol.st_info);
        if (binding != STB_GLOBAL && binding != STB_WEAK) {
            continue;
        }
        std::string name = symbolName(file, strings, symbol.st_name);
        const auto type = ELF64_ST_TYPE(symbol.st_info);
        // Tested before the name prefixes, so imports keep names that start with two underscores.
        if (symbol.st_shndx == SHN_UNDEF) {
            exports.imports.push_back(std::move(name));
        } else if (name.rfind("__", 0) == 0 || name.rfind("_ZTIF", 0) == 0 || name.rfind("_ZTSF", 0) == 0) {
            // Names a sanitizer build adds (__odr_asan.*, __asan_*, and the type
            // information of function types the function-type check compares) are
            // not the library's.
            continue;
        } else if (type == STT_FUNC) {
            exports.functions.push_back(std::move(name));
        } else if (type == STT_OBJECT) {
            exports.data.push_back(std::move(name));
        }
    }
    for (auto* names : {&exports.functions, &exports.data, &exports.imports}) {
        std::sort(names->begin(), names->end());
    }
    return true;
}

} // namespace vorn::host
