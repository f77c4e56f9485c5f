/*
 * Checks an ELF file's layout through ordinary reads, without mapping it. The file size from stat
 * is the bound that the header tables and then each segment's file range are measured against. The
 * first failed test ends the check with its message.
 */
#include "shared_object_check.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace vorn::host {

namespace {

bool readAt(std::ifstream& in, std::streamoff offset, void* data, size_t size) {
    in.seekg(offset);
    in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    return static_cast<size_t>(in.gcount()) == size;
}

// Bytes the file must hold for the range [offset, offset + count * size).
bool within(uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize) {
    // Dividing instead of multiplying keeps huge header values from overflowing, and the offset
    // test comes first so that the subtraction cannot wrap. In a file of 1000 bytes, 2 entries of
    // 56 at offset 900 fail, as 100 / 56 leaves room for 1.
    return offset <= fileSize && (size == 0 || count <= (fileSize - offset) / size);
}

bool truncated(const std::string& path, uint64_t size, const char* what, std::string& error) {
    error =
        path + " is truncated or damaged: its " + what + " lie beyond its " + std::to_string(size) + " bytes";
    return false;
}

} // namespace

bool checkSharedObjectFile(const std::string& path, std::string& error) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = path + " is not a file";
        return false;
    }
    const auto size = static_cast<uint64_t>(status.st_size);
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in || !readAt(in, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        error = path + " is not a shared library (no ELF header)";
        return false;
    }
    // The entry size must match because the table is read below straight into an array of
    // Elf64_Phdr.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) {
        error = path + " is not a 64-bit shared library";
        return false;
    }
    if (!within(header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr), size) ||
        !within(header.e_shoff, header.e_shnum, header.e_shentsize, size)) {
        return truncated(path, size, "headers", error);
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!segments.empty() && !readAt(in, static_cast<std::streamoff>(header.e_phoff), segments.data(),
                                     segments.size() * sizeof(Elf64_Phdr))) {
        return truncated(path, size, "headers", error);
    }
    for (const Elf64_Phdr& segment : segments) {
        // The segment counts as one item of p_filesz bytes; the larger size it may have in memory
        // needs no file bytes. PT_NULL entries are unused, so their other fields mean nothing.
        if (segment.p_type != PT_NULL && !within(segment.p_offset, 1, segment.p_filesz, size)) {
            return truncated(path, size, "segments", error);
        }
    }
    return true;
}

} // namespace vorn::host
