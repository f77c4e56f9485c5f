/*
 * Judges a path from its stat result without opening it, so a named pipe can't hold up the check.
 * When stat fails, errno goes straight to systemProblem for its wording; otherwise the file-type
 * bits alone decide, and read permission on a regular file is not tested.
 */
#include "file_problem.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vorn::scene {

std::string systemProblem(int error) {
    if (error == ENOENT) {
        return "no such file";
    }
    std::string text = std::strerror(error);
    if (!text.empty()) {
        // tolower is undefined for negative values other than EOF, hence the unsigned char cast.
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

std::string fileProblem(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return systemProblem(errno);
    }
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return "";
    case S_IFDIR:
        return "it is a directory";
    case S_IFIFO:
        return "it is a named pipe, not a file";
    case S_IFCHR:
    case S_IFBLK:
        return "it is a device, not a file";
    case S_IFSOCK:
        return "it is a socket, not a file";
    default:
        return "it is not a regular file";
    }
}

} // namespace vorn::scene
