// Why a file a scene names cannot be read, in the words of its real cause: it
// is missing, a directory, a pipe or a device (which would block or never
// end), or the system refused it (a loop of links, a name too long, no
// permission).
#pragma once

#include <string>

namespace vorn::scene {

// Empty when `path` is a regular file (links followed); else the cause, such
// as "no such file", "it is a directory" or "too many levels of symbolic links".
std::string fileProblem(const std::string& path);

// The system's text for an errno value, starting in lower case.
std::string systemProblem(int error);

} // namespace vorn::scene
